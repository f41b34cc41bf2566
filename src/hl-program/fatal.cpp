#include "hl-program/fatal.h"

#include <cstdlib>

#include "hl-platform/console.h"

namespace hl::program {
namespace {

FatalReporter& current_reporter() {
    static FatalReporter reporter = [](std::string_view heading, std::string_view message,
                                       const std::source_location&) {
        platform::print_error_line("{}{}", heading, message);
    };
    return reporter;
}

}  // namespace

void set_fatal_reporter(FatalReporter reporter) {
    current_reporter() = std::move(reporter);
}

void fatal_stop(std::string_view message, const std::source_location& where) {
    current_reporter()("", message, where);
    std::_Exit(kFatalExitCode);
}

void fatal_error(std::string_view reason, const std::source_location& where) {
    current_reporter()("Error: ", reason, where);
    std::_Exit(kFatalExitCode);
}

}  // namespace hl::program
