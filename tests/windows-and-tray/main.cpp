// hl-desktop with the updater's settings from the environment, which the real program must never allow.
#include <cstdlib>
#include <span>

#include "hl-desktop/run_app.h"
#include "hl-desktop/ui/run_gui.h"
#include "hl-platform/console.h"
#include "hl-platform/environment.h"
#include "hl-platform/file_system.h"
#include "hl-platform/process.h"

int main(int argc, char** argv) {
    using namespace hl;
    platform::prepare_process();
    const auto args =
        desktop::parse_cli_args(
            std::span<const std::string>(platform::command_line_arguments(argc, argv)).subspan(1))
            .value();
    // Once the tests' installer has run, this plays the new version.
    if (platform::path_exists("installed")) {
        platform::print_line("restarted on port {}", args.port.value());
        return EXIT_SUCCESS;
    }

    desktop::AppContext context = desktop::build_app_context();
    context.config.updater = {platform::get_env("TEST_ENDPOINT").value(),
                              platform::get_env("TEST_PUBKEY").value(), "test"};
    std::_Exit(
        desktop::run_app(args, [&](const desktop::CliArgs& given) { return run_gui_with(given, context); }));
}
