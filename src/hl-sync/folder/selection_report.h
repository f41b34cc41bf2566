#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hl::sync {

// The warnings that explain a pull's choice: peers that it left out, a folder that gave no peer at all, and
// devices that lie in several folders. A pull that does not know its own device looks for 3-level databases
// only. Each is the program's own text, with what it quotes escaped; an entry line keeps its second line.
[[nodiscard]] std::vector<std::string> report_remote_selection(
    const std::filesystem::path& sync_dir, std::optional<std::string> own_device_id,
    std::span<const std::filesystem::path> selected);

}  // namespace hl::sync
