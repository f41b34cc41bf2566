// The end of a program that has no way to go on.
#pragma once

#include <fmt/core.h>

#include <functional>
#include <source_location>
#include <string_view>
#include <type_traits>

#include "hl-base/log.h"
#include "hl-base/result.h"

namespace hl::program {

inline constexpr int kFatalExitCode = 101;

// `heading` stands before the message on standard error alone, since the log says who speaks. The message is
// the program's own text, to be shown as `log::Lines` (see hl-base/log.h).
using FatalReporter = std::function<void(std::string_view heading, std::string_view message,
                                         const std::source_location& where)>;

// Replaces the report of a fatal stop, which is at first a line on standard error. Call it before other
// threads start.
void set_fatal_reporter(FatalReporter reporter);

// Reports the message and ends the process at once. No destructor runs, since other threads may still be at
// work. The message may quote anything, and is escaped; a message of lines that the program or a library
// wrote, with what it quotes escaped, keeps them.
[[noreturn]] void fatal_stop(std::string_view message,
                             const std::source_location& where = std::source_location::current());
[[noreturn]] void fatal_stop(log::Lines message,
                             const std::source_location& where = std::source_location::current());

// The same for a reason that the user can mend, such as a file that cannot be written: standard error shows
// it after "Error: ", as the programs' other refusals.
[[noreturn]] void fatal_error(std::string_view reason,
                              const std::source_location& where = std::source_location::current());

// The value of a good result; otherwise a fatal stop with "<what>: <error>".
template <class T, class E>
T or_fatal_stop(Result<T, E> result, std::string_view what,
                const std::source_location& where = std::source_location::current()) {
    if (!result) fatal_stop(fmt::format("{}: {}", what, result.error()), where);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace hl::program
