/*
 * Turns the program's arguments into CliArgs in two steps: the command line parser fills a Cli
 * through the readers that build_command_line ties to its fields, then resolve_profile settles
 * which profile applies. A failure in either step comes back as an EarlyExit for the caller to act
 * on.
 */
#include "hl-desktop/cli_args.h"

#include "hl-desktop/profile.h"

namespace hl::desktop {
namespace {

using program::flag_into;

// Holds the options as given. An empty profile or port means that the option was absent, which a
// default value could not show.
struct Cli {
    bool testing = false;
    std::optional<std::string> profile;
    bool verbose = false;
    std::optional<std::uint16_t> port;
    bool daemon = false;
    bool mini = false;
};

// The readers refer to the fields of cli, so it must outlive the returned command.
program::Command build_command_line(Cli& cli) {
    return {
        .name = "hl-desktop",
        .version = "0.1.0",
        .about = "The desktop user interface of Horalog",
        .options = {
            {.name = "testing",
             .help = "Run in testing mode (port 5666, separate database). Alias for --profile testing",
             .read = flag_into(cli.testing)},
            {.name = "profile",
             .value_name = "PROFILE",
             .help = "Run an isolated instance under this profile name (data, config, logs and lockfile are "
                     "separate). --testing is an alias for --profile testing",
             .read = program::text_into(cli.profile)},
            {.name = "verbose",
             .short_name = 'v',
             .help = "Enable verbose/debug logging",
             .read = flag_into(cli.verbose)},
            {.name = "port",
             .value_name = "PORT",
             .help = "Override the port number",
             .read = program::port_into(cli.port)},
            {.name = "daemon",
             .help = "Run without GUI — no tray icon or windows, suitable for headless servers",
             .read = flag_into(cli.daemon)},
            {.name = "mini",
             .help =
                 "Run the lightweight tray and server mode without the web view, which saves about 400 MB of "
                 "memory on Linux",
             .read = flag_into(cli.mini),
             .conflicts_with = "daemon"},
        }};
}

}  // namespace

Result<CliArgs, program::EarlyExit> parse_cli_args(std::span<const std::string> arguments) {
    Cli cli;
    HL_TRY(program::parse_command_line(build_command_line(cli), arguments));
    const auto profile = resolve_profile(cli.profile, cli.testing);
    if (!profile) {
        // A profile that cannot be resolved is treated like a mistyped option, with the exit code
        // for wrong usage.
        return fail(program::EarlyExit{program::kUsageExitCode, fmt::format("error: {}\n", profile.error())});
    }
    // Taken from the resolved profile and not from the flag, so "--profile testing" sets it
    // although cli.testing is still false.
    return CliArgs{.testing = *profile == program::kTestingProfile,
                   .verbose = cli.verbose,
                   .port = cli.port,
                   .daemon = cli.daemon,
                   .mini = cli.mini,
                   .profile = *profile};
}

}  // namespace hl::desktop
