/*
 * Lays out help and usage as plain strings from a command's description. help_text joins the
 * introduction, the usage line and the sections, whose rows are collected first so that their
 * columns can be aligned. The parser's error messages use the same wording for options and their
 * values.
 */
#include "hl-program/command_help.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace hl::program {
namespace {

struct Row {
    std::string term;
    std::string description;
};

// The first pass finds the widest term, the second pads to it: beside "status", "help" gets two
// more spaces.
std::string section(std::string_view title, const std::vector<Row>& rows) {
    std::size_t width = 0;
    for (const Row& row : rows) width = std::max(width, row.term.size());
    std::string text = fmt::format("\n{}:\n", title);
    for (const Row& row : rows) text += fmt::format("  {:{}}  {}\n", row.term, width, row.description);
    return text;
}

std::vector<Row> subcommand_rows(const Command& command) {
    std::vector<Row> rows;
    rows.reserve(command.subcommands.size() + 1);
    for (const Command& subcommand : command.subcommands) {
        rows.push_back({std::string(subcommand.name), std::string(subcommand.about)});
    }
    // No Command describes this one; the parser handles the word itself wherever there are
    // subcommands.
    rows.push_back({"help", "Print this message or the help of the given subcommand"});
    return rows;
}

std::vector<Row> option_rows(const Command& command) {
    std::vector<Row> rows;
    for (const Option& option : command.options) {
        // Padded to three characters, so that the long names line up: "-p, --port" and "
        // --port".
        const std::string short_form = option.short_name ? fmt::format("-{},", option.short_name) : "";
        Row row{fmt::format("{:3} {}", short_form, option_display(option)), std::string(option.help)};
        if (option.default_value) row.description += fmt::format(" [default: {}]", *option.default_value);
        if (!option.possible_values.empty()) row.description += " " + possible_values_note(option);
        rows.push_back(std::move(row));
    }
    // The parser accepts these for every command, so they are not among its options. The version
    // follows the same condition as there.
    rows.push_back(
        {"-h, --help", command.long_about.empty() ? "Print help" : "Print help (more with '--help')"});
    if (!command.version.empty()) rows.push_back({"-V, --version", "Print version"});
    return rows;
}

}  // namespace

std::string option_display(const Option& option) {
    // An option without a value name is a flag.
    if (option.value_name.empty()) return fmt::format("--{}", option.name);
    return fmt::format("--{} <{}>", option.name, option.value_name);
}

std::string possible_values_note(const Option& option) {
    return fmt::format("[possible values: {}]", fmt::join(option.possible_values, ", "));
}

std::string usage_line(const Command& command, std::string_view path) {
    // Only the command's own options count: one that has just the built-in help shows no
    // [OPTIONS].
    return fmt::format("Usage: {}{}{}", path, command.options.empty() ? "" : " [OPTIONS]",
                       command.subcommands.empty() ? "" : " [COMMAND]");
}

std::string help_text(const Command& command, std::string_view path, HelpLength length) {
    // Without a long introduction, the long help is the same as the short one.
    const bool is_long = length == HelpLength::Long && !command.long_about.empty();
    const std::string_view about = is_long ? command.long_about : command.about;
    std::string text = about.empty() ? "" : fmt::format("{}\n\n", about);
    text += usage_line(command, path) + "\n";
    if (!command.subcommands.empty()) text += section("Commands", subcommand_rows(command));
    return text + section("Options", option_rows(command));
}

}  // namespace hl::program
