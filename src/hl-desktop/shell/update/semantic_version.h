#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/result.h"

namespace hl::desktop {

// A version in the order of Semantic Versioning 2.0.0, in which build metadata has no part.
struct SemanticVersion {
    std::array<std::uint64_t, 3> numbers{};  // major, minor, patch
    std::vector<std::string> pre_release;

    [[nodiscard]] static Result<SemanticVersion> parse(std::string_view text);

    bool operator==(const SemanticVersion&) const = default;
    std::strong_ordering operator<=>(const SemanticVersion& other) const;
};

}  // namespace hl::desktop
