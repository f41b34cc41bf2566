#include "hl-program/fatal.h"

#include <cstdlib>

#include "hl-platform/console.h"

namespace hl::program {
namespace {

FatalReporter& current_reporter() {
    static FatalReporter reporter = [](std::string_view heading, std::string_view message,
                                       const std::source_location&) {
        platform::print_error_line("{}{}", heading, log::Lines{message});
    };
    return reporter;
}

}  // namespace

void set_fatal_reporter(FatalReporter reporter) {
    current_reporter() = std::move(reporter);
}

void fatal_stop(std::string_view message, const std::source_location& where) {
    fatal_stop(log::Lines{log::format_escaped("{}", message)}, where);
}

void fatal_stop(log::Lines message, const std::source_location& where) {
    current_reporter()("", escaped_controls(message.text, LineFeeds::Kept), where);
    std::_Exit(kFatalExitCode);
}

void fatal_error(std::string_view reason, const std::source_location& where) {
    current_reporter()("Error: ", log::format_escaped("{}", reason), where);
    std::_Exit(kFatalExitCode);
}

}  // namespace hl::program
