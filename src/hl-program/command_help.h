// The layout of help and usage. `path` is what the user types to reach the command: "hl-sync status".
#pragma once

#include <string>
#include <string_view>

#include "hl-program/command_line.h"

namespace hl::program {

enum class HelpLength { Short, Long };

// "--port <PORT>"
[[nodiscard]] std::string option_display(const Option& option);

// "[possible values: push, pull, both]"
[[nodiscard]] std::string possible_values_note(const Option& option);

[[nodiscard]] std::string usage_line(const Command& command, std::string_view path);

// Texts are not wrapped, so that they can be searched for.
[[nodiscard]] std::string help_text(const Command& command, std::string_view path, HelpLength length);

}  // namespace hl::program
