// Tells options and their values apart, which is all that CLI11 is asked to do: the verdicts and their
// wording are ours.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hl-program/command_line.h"

namespace hl::program {

struct Occurrence {
    const Option* option;
    std::optional<std::string> value;
};

struct SplitArguments {
    std::vector<Occurrence> occurrences;  // in the order given
    // What is none of the options, and everything from the first word that is no option's value.
    std::vector<std::string> rest;
};

// An argument that looks like an option is a value only after "=".
[[nodiscard]] SplitArguments split_arguments(std::span<const Option* const> options,
                                             std::span<const std::string> arguments);

}  // namespace hl::program
