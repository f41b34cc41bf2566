/*
 * Parses a command line by a Command description and hands each value to its option's reader. A
 * CommandParser takes its own options first, passes what follows a subcommand's name to a new
 * parser, and then applies defaults and checks how options go together. Help, version and errors
 * all leave as an EarlyExit, which report prints and turns into the exit code. Readers write to
 * their targets at once, so a parse that fails late may have changed some of them.
 */
#include "hl-program/command_line.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-platform/console.h"
#include "hl-platform/path.h"
#include "hl-program/argument_split.h"
#include "hl-program/command_help.h"

namespace hl::program {
namespace {

// Counts the insertions, deletions and replacements between two texts, keeping one row of the
// table. row[i] is the distance from the part of `a` read so far to the first i bytes of `b`.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (const char from : a) {
        std::size_t diagonal = row[0]++;
        for (std::size_t i = 1; i < row.size(); ++i) {
            const std::size_t replaced = diagonal + (from == b[i - 1] ? 0 : 1);
            // Saves the old cell before it is overwritten, as the next column needs it as its
            // diagonal.
            diagonal = std::exchange(row[i], std::min({replaced, row[i] + 1, row[i - 1] + 1}));
        }
    }
    return row.back();
}

// Needs at least one possible value, which read_value makes sure of. Lower case is only for the
// comparison: "PUSH" is refused, but is at distance 0 from "push".
std::string similar_value_tip(const Option& option, std::string_view value) {
    const std::string lower = ascii_lower(value);
    const auto distance = [&](std::string_view name) { return edit_distance(lower, name); };
    const std::string_view nearest = std::ranges::min(option.possible_values, {}, distance);
    // At most half the name may differ: "push" is suggested for "pish", one edit away, but not for
    // "xyz", four away.
    if (distance(nearest) > nearest.size() / 2) return "";
    return fmt::format("\n\n  tip: a similar value exists: '{}'", nearest);
}

Result<> read_value(const Option& option, std::string_view value) {
    const auto invalid = [&](std::string_view detail) {
        return fail("invalid value '{}' for '{}'{}", utf8::lossy(value), option_display(option), detail);
    };
    if (!option.possible_values.empty() && std::ranges::count(option.possible_values, value) == 0) {
        return invalid("\n  " + possible_values_note(option) + similar_value_tip(option, value));
    }
    // A path may hold bytes that are not valid UTF-8, as file names can.
    if (!option.is_path && !utf8::is_valid(value)) return invalid(": invalid UTF-8");
    if (const auto read = option.read(value); !read) return invalid(": " + read.error());
    return {};
}

// A flag's reader gets an empty text, and "--flag=x" is refused. For other options a missing value
// is an error, while an empty one still goes to read_value.
Result<> read_occurrence(const Option& option, const std::optional<std::string>& value) {
    if (option.value_name.empty()) {
        if (!value) return option.read("");
        return fail("unexpected value '{}' for '{}' found", utf8::lossy(*value), option_display(option));
    }
    if (!value) return fail("a value is required for '{}' but none was supplied", option_display(option));
    return read_value(option, *value);
}

// Applies the defaults and checks what options ask of each other.
Result<> finish_options(const Command& command, const std::set<std::string_view>& given) {
    for (const Option& option : command.options) {
        if (!given.contains(option.name)) {
            // Defaults go straight to the reader, without the check against the possible values.
            // They do not count as given, so they cause no conflict and meet no need.
            if (option.default_value) HL_TRY(option.read(*option.default_value));
        } else if (given.contains(option.conflicts_with)) {
            return fail("the argument '--{}' cannot be used with '--{}'", option.name, option.conflicts_with);
        } else if (!option.needs.empty() && !given.contains(option.needs)) {
            return fail("the argument '--{}' requires '--{}', which was not provided", option.name,
                        option.needs);
        }
    }
    return {};
}

// Reads the arguments of one command, and hands those after a subcommand's name to a parser of their own.
class CommandParser {
public:
    CommandParser(const Command& command, std::string path) : command_(command), path_(std::move(path)) {}

    // Options come before the rest, so a help option ahead of an unknown word still prints help. A
    // subcommand is parsed completely before this command's defaults and checks, and its on_chosen
    // runs only after both have succeeded. With nested subcommands the innermost on_chosen
    // therefore runs first.
    Result<void, EarlyExit> parse(std::span<const std::string> arguments) {
        const auto [occurrences, rest] = split_arguments(accepted_options(), arguments);
        for (const Occurrence& occurrence : occurrences) HL_TRY(take(occurrence));
        if (!rest.empty()) HL_TRY(parse_rest(rest));
        if (const auto finished = finish_options(command_, given_); !finished)
            return refuse(finished.error());
        if (chosen_ && chosen_->on_chosen) chosen_->on_chosen();
        return {};
    }

private:
    using Exit = tl::unexpected<EarlyExit>;

    // The pointers lead into this parser and its command. take() recognizes the built-in options
    // by address, not by name.
    std::vector<const Option*> accepted_options() const {
        std::vector<const Option*> options{&short_help_, &long_help_};
        if (!command_.version.empty()) options.push_back(&version_);
        for (const Option& option : command_.options) options.push_back(&option);
        return options;
    }

    Result<void, EarlyExit> take(const Occurrence& occurrence) {
        const Option& option = *occurrence.option;
        if (&option == &short_help_) return help(HelpLength::Short);
        if (&option == &long_help_) return help(HelpLength::Long);
        if (&option == &version_) return fail(EarlyExit{0, fmt::format("{} {}\n", path_, command_.version)});
        // The insertion fails on a second occurrence. A repeatable option goes on, and its reader
        // runs once for each.
        if (!given_.insert(option.name).second && !option.repeatable) {
            return refuse(
                fmt::format("the argument '{}' cannot be used multiple times", option_display(option)));
        }
        if (const auto read = read_occurrence(option, occurrence.value); !read) return refuse(read.error());
        return {};
    }

    // Commands take no positional arguments, so the first word must name a subcommand. One that
    // starts with a dash is reported as an unexpected argument instead. Since "help" is handled
    // before the lookup, a subcommand of that name would not be reached.
    Result<void, EarlyExit> parse_rest(std::span<const std::string> rest) {
        if (command_.subcommands.empty() || rest.front().starts_with('-')) {
            return refuse(fmt::format("unexpected argument '{}' found", utf8::lossy(rest.front())));
        }
        if (rest.front() == "help") return help_subcommand(rest.subspan(1));
        HL_TRY_ASSIGN(chosen_, find_subcommand(rest.front()));
        return parser_of(*chosen_).parse(rest.subspan(1));
    }

    // Goes down one command for each name: "help status" ends in the parser of "status" with no
    // names left, which prints its long help. A further "help" stops the descent.
    Result<void, EarlyExit> help_subcommand(std::span<const std::string> names) const {
        if (names.empty() || names.front() == "help") return help(HelpLength::Long);
        HL_TRY_ASSIGN(const Command* subcommand, find_subcommand(names.front()));
        return parser_of(*subcommand).help_subcommand(names.subspan(1));
    }

    Result<const Command*, EarlyExit> find_subcommand(std::string_view name) const {
        const auto found = std::ranges::find(command_.subcommands, name, &Command::name);
        if (found != command_.subcommands.end()) return &*found;
        return refuse(fmt::format("unrecognized subcommand '{}'", utf8::lossy(name)));
    }

    // The longer path makes help and errors below name the whole command, such as "hl-sync
    // status".
    CommandParser parser_of(const Command& subcommand) const {
        return {subcommand, fmt::format("{} {}", path_, subcommand.name)};
    }

    Exit help(HelpLength length) const { return fail(EarlyExit{0, help_text(command_, path_, length)}); }

    // The usage line is that of the command whose parser found the error.
    Exit refuse(std::string_view message) const {
        return fail(
            EarlyExit{kUsageExitCode, fmt::format("error: {}\n\n{}\n\nFor more information, try '--help'.\n",
                                                  message, usage_line(command_, path_))});
    }

    const Option short_help_{.short_name = 'h'};
    const Option long_help_{.name = "help"};
    const Option version_{.name = "version", .short_name = 'V'};

    // Only a reference, so the description must outlive the parser.
    const Command& command_;
    std::string path_;
    std::set<std::string_view> given_;
    const Command* chosen_ = nullptr;
};

// The reader keeps a reference, so the target must live for as long as the reader may be called.
template <class Target>
OptionReader assign_text(Target& target) {
    return [&target](std::string_view value) -> Result<> {
        target = value;
        return {};
    };
}

}  // namespace

OptionReader flag_into(bool& target) {
    return [&target](std::string_view) -> Result<> {
        target = true;
        return {};
    };
}

OptionReader text_into(std::string& target) {
    return assign_text(target);
}

OptionReader text_into(std::optional<std::string>& target) {
    return assign_text(target);
}

OptionReader port_into(std::optional<std::uint16_t>& target) {
    return [&target](std::string_view value) -> Result<> {
        // Assigned before the check, so a refused number leaves the target empty.
        target = parse_integer<std::uint16_t>(value);
        if (!target) return fail("not a number from 0 to 65535");
        return {};
    };
}

OptionReader path_into(std::optional<std::filesystem::path>& target) {
    return [&target](std::string_view value) -> Result<> {
        if (value.empty()) return fail("the path is empty");
        target = platform::path_from_utf8(value);
        return {};
    };
}

Result<void, EarlyExit> parse_command_line(const Command& program, std::span<const std::string> arguments) {
    return CommandParser(program, std::string(program.name)).parse(arguments);
}

// Help and version go to standard output, where they can be piped, and errors to standard error.
int report(const EarlyExit& exit) {
    // A reader that has gone away, as `head` does, changes nothing about the outcome.
    static_cast<void>(
        platform::write_stream(exit.code == 0 ? platform::Stream::Out : platform::Stream::Err, exit.text));
    return exit.code;
}

}  // namespace hl::program
