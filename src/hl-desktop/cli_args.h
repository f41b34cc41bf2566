#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "hl-base/result.h"
#include "hl-program/command_line.h"
#include "hl-program/profile.h"

namespace hl::desktop {

struct CliArgs {
    bool testing = false;  // the profile is "testing", however it was chosen
    bool verbose = false;
    std::optional<std::uint16_t> port;
    bool daemon = false;
    bool mini = false;
    std::string profile{program::kDefaultProfile};  // resolved and valid
};

// Reads the arguments after the program's path, and HL_PROFILE where they name no profile.
[[nodiscard]] Result<CliArgs, program::EarlyExit> parse_cli_args(std::span<const std::string> arguments);

}  // namespace hl::desktop
