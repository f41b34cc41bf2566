// The command lines of all three programs: one grammar, one layout of help, one wording of errors. A program
// describes its options as data, each bound to the variable that receives it:
//
//     {.name = "port", .value_name = "PORT", .help = "Override the port number", .read = port_into(cli.port)}
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/result.h"

namespace hl::program {

// Takes one occurrence of an option. The error says why the value is refused.
using OptionReader = std::function<Result<>(std::string_view value)>;

struct Option {
    std::string_view name;        // without the dashes
    char short_name = 0;          // 0 for none
    std::string_view value_name;  // empty for a flag
    std::string_view help;
    OptionReader read;
    // A value that is not valid Unicode is refused before `read` sees it, unless this is set.
    bool is_path = false;
    bool repeatable = false;
    // Is read when the option is absent.
    std::optional<std::string_view> default_value;
    // When there are any, `read` sees no other value.
    std::vector<std::string_view> possible_values;
    // Names of other options of the same command.
    std::string_view needs;
    std::string_view conflicts_with;
};

// The targets must outlive the parse.
[[nodiscard]] OptionReader flag_into(bool& target);
[[nodiscard]] OptionReader text_into(std::string& target);
[[nodiscard]] OptionReader text_into(std::optional<std::string>& target);
[[nodiscard]] OptionReader port_into(std::optional<std::uint16_t>& target);
// Refuses the empty path.
[[nodiscard]] OptionReader path_into(std::optional<std::filesystem::path>& target);

// A program or one of its subcommands. Options are accepted only between their command's name and the next.
struct Command {
    std::string_view name;
    std::string_view version;     // the program's only
    std::string_view about;       // shown by -h and in the list of subcommands
    std::string_view long_about;  // shown by --help, when there is one
    std::vector<Option> options;
    std::vector<Command> subcommands;  // the program's only; at most one is chosen
    // Is called for the chosen subcommand after all options have been read.
    std::function<void()> on_chosen;
};

inline constexpr int kUsageExitCode = 2;

// A command line that asks for help or the version (code 0), or that is wrong (`kUsageExitCode`).
struct EarlyExit {
    int code = 0;
    std::string text;
};

// `arguments` does not hold the program's own path. -h/--help, -V/--version and, where there are subcommands,
// `help` come by themselves.
[[nodiscard]] Result<void, EarlyExit> parse_command_line(const Command& program,
                                                         std::span<const std::string> arguments);

// Prints the text, an error to standard error and anything else to standard output, and gives the exit code.
[[nodiscard]] int report(const EarlyExit& exit);

}  // namespace hl::program
