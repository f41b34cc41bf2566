#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace hl::sync {

// The direction of a pass.
enum class SyncMode { Push, Pull, Both };

// In the order of the enumerators. They are the only text form of a mode, wherever one is read or written.
inline constexpr std::array<std::string_view, 3> kSyncModeNames = {"push", "pull", "both"};

[[nodiscard]] constexpr std::string_view mode_name(SyncMode mode) {
    return kSyncModeNames[static_cast<std::size_t>(mode)];
}

}  // namespace hl::sync
