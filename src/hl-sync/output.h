#pragma once

#include <fmt/core.h>

#include <utility>

#include "hl-platform/console.h"

namespace hl::sync {

// What a command was asked to show. Unlike a line of the log, failing to write it fails the command.
template <class... Args>
[[nodiscard]] Result<> print(fmt::format_string<Args...> format, Args&&... args) {
    return error_as_text(
        platform::write_stream(platform::Stream::Out, fmt::format(format, std::forward<Args>(args)...)));
}

// The same, with the arguments escaped as the log escapes them: for names and errors that quote the sync
// folder, which other devices write, so that they cannot end the line or steer the terminal.
template <class... Args>
[[nodiscard]] Result<> print_escaped(fmt::format_string<Args...> format, Args&&... args) {
    return error_as_text(platform::write_stream(platform::Stream::Out,
                                                log::format_escaped(format, std::forward<Args>(args)...)));
}

}  // namespace hl::sync
