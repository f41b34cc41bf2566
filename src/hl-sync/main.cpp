/*
 * Turns the command line into options, runs the command and maps its result to the exit status.
 * Options that do not parse end the program through `hl::program::report`, whose value becomes the
 * exit status.
 */
#include <cstdlib>
#include <span>

#include "hl-base/text.h"
#include "hl-platform/console.h"
#include "hl-platform/environment.h"
#include "hl-platform/process.h"
#include "hl-sync/sync_main.h"

int main(int argc, char** argv) {
    hl::platform::prepare_process();
    const std::vector<std::string> arguments = hl::platform::command_line_arguments(argc, argv);
    // Skips the program name. An empty list has none, and `subspan(1)` of it would be out of
    // range.
    const auto opts = hl::sync::parse_opts(std::span(arguments).subspan(arguments.empty() ? 0 : 1));
    if (!opts) return hl::program::report(opts.error());

    const hl::Result<> result = hl::sync::sync_main(*opts);
    if (result) return EXIT_SUCCESS;
    hl::platform::print_error_line("Error: {}", hl::quoted_text(result.error()));
    return EXIT_FAILURE;
}
