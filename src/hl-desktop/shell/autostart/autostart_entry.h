// The command of a login entry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/result.h"

namespace hl::desktop {

struct AutostartCommand {
    std::string_view executable;  // without quotes
    std::string_view rest;        // empty, or white space and the arguments
};

[[nodiscard]] std::optional<AutostartCommand> split_autostart_command(std::string_view command);

// The path is always quoted: Windows would try "C:\Program.exe" for a bare "C:\Program Files\...".
[[nodiscard]] Result<std::string> join_autostart_command(const std::filesystem::path& executable,
                                                         std::string_view rest);

// The command with `executable` in place of its own. Both must be this program's, by their names.
[[nodiscard]] Result<std::string> repoint_autostart_command(std::string_view command,
                                                            const std::filesystem::path& executable);

[[nodiscard]] bool same_executable(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace hl::desktop
