#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "hl-program/command_line.h"

namespace hl::notify {

enum class NotifyCommand { Start, Checkin, CheckinDetailed };

struct Cli {
    std::optional<std::filesystem::path> config;
    std::optional<std::uint16_t> port;
    NotifyCommand command = NotifyCommand::Start;
    bool verbose = false;
    bool testing = false;  // given before or after the command
    bool output_only = false;

    [[nodiscard]] std::uint16_t server_port() const;
};

// `arguments` does not hold the program's own path.
[[nodiscard]] Result<Cli, program::EarlyExit> parse_cli(std::span<const std::string> arguments);

}  // namespace hl::notify
