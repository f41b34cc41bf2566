#include "hl-program/argument_split.h"

#include <fmt/core.h>

#include <CLI/App.hpp>
#include <CLI/Config.hpp>
#include <CLI/Formatter.hpp>
#include <algorithm>
#include <map>

namespace hl::program {
namespace {

// What CLI11 records for an option without a value. No argument can hold it.
constexpr std::string_view kNoValue("\0", 1);

// CLI11 takes its arguments last first. It would read "--host=" as if there were no "=", and the "=" of
// "-c=file" as part of the value.
std::vector<std::string> cli11_arguments(std::span<const std::string> arguments) {
    std::vector<std::string> result;
    for (const std::string& argument : arguments) {
        const std::size_t equals = argument.find('=');
        const bool is_empty_long = argument.starts_with("--") && equals == argument.size() - 1;
        const bool is_short = argument.starts_with('-') && equals == 2;
        if (is_empty_long || is_short) {
            result.push_back(argument.substr(0, equals));
            result.push_back(argument.substr(equals + 1));
        } else {
            result.push_back(argument);
        }
    }
    std::ranges::reverse(result);
    return result;
}

// Any number of occurrences, each with or without a value, so that CLI11 has nothing to throw about.
const CLI::Option* declare(CLI::App& app, const Option& option) {
    std::string names = option.name.empty() ? "" : fmt::format("--{}", option.name);
    if (option.short_name) names += fmt::format(",-{}", option.short_name);
    return app.add_option(names)
        ->expected(0, option.value_name.empty() ? 0 : 1)
        ->default_str(std::string(kNoValue))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

}  // namespace

SplitArguments split_arguments(std::span<const Option* const> options,
                               std::span<const std::string> arguments) {
    CLI::App app;
    app.set_help_flag();
    app.allow_windows_style_options(false)->prefix_command();

    struct Declared {
        const Option* option = nullptr;
        std::size_t values_taken = 0;
    };
    std::map<const CLI::Option*, Declared> declared;
    for (const Option* option : options) declared[declare(app, *option)].option = option;

    app.parse(cli11_arguments(arguments));

    SplitArguments split{.rest = app.remaining()};
    for (const CLI::Option* found : app.parse_order()) {
        auto& [option, values_taken] = declared[found];
        const std::string& value = found->results()[values_taken++];
        split.occurrences.push_back({option, value == kNoValue ? std::nullopt : std::optional(value)});
    }
    if (split.rest == std::vector<std::string>{"--"}) split.rest.clear();
    return split;
}

}  // namespace hl::program
