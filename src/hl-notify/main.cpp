#include <cstdlib>
#include <span>

#include "hl-notify/cli.h"
#include "hl-notify/dispatch.h"
#include "hl-notify/log_target.h"
#include "hl-notify/logging.h"
#include "hl-platform/console.h"
#include "hl-platform/environment.h"
#include "hl-platform/process.h"

namespace hl::notify {
namespace {

NotifyResult<> run(const Cli& cli) {
    HL_TRY(setup_logging(cli.verbose));
    kLog.info("Starting...");
    auto result = load_config_and_dispatch(cli);
    if (!result) kLog.error("Fatal error: {}", log::Lines{result.error().message});
    return result;
}

}  // namespace
}  // namespace hl::notify

int main(int argc, char** argv) {
    using namespace hl;
    platform::prepare_process();
    const std::vector<std::string> arguments = platform::command_line_arguments(argc, argv);
    const auto cli = notify::parse_cli(std::span(arguments).subspan(arguments.empty() ? 0 : 1));
    if (!cli) return program::report(cli.error());

    const auto result = notify::run(*cli);
    if (result) return EXIT_SUCCESS;
    platform::write_line(platform::Stream::Err, result.error().report());
    return EXIT_FAILURE;
}
