/*
 * Describes the command line as tables of options and commands, whose callbacks write what they
 * read into one `Cli`. Parsing starts from the defaults of that struct, so whatever the line
 * leaves out keeps its default.
 */
#include "hl-notify/cli.h"

#include "hl-program/profile.h"

namespace hl::notify {
namespace {

using program::flag_into;

// The readers write into `cli`, which must outlive the returned options. These options belong
// before the command; of them, the checkin commands accept only `--testing` again.
std::vector<program::Option> program_options(Cli& cli) {
    return {
        {.name = "verbose", .short_name = 'v', .help = "Verbose logging", .read = flag_into(cli.verbose)},
        {.name = "config",
         .short_name = 'c',
         .value_name = "CONFIG",
         .help = "Path to custom configuration file",
         .read = program::path_into(cli.config),
         .is_path = true},
        {.name = "testing", .help = "Testing mode (port 5666)", .read = flag_into(cli.testing)},
        {.name = "port",
         .value_name = "PORT",
         .help = "Port to connect to Horalog server",
         .read = program::port_into(cli.port)},
        {.name = "output-only",
         .short_name = 'o',
         .help = "Only print JSON to stdout, no desktop notifications",
         .read = flag_into(cli.output_only)},
    };
}

// `testing` fills the same field as the global flag, so "--testing checkin" and "checkin
// --testing" mean the same. "start" has no callback because Start is already the default, and no
// options, so "start --testing" is refused.
std::vector<program::Command> subcommands(Cli& cli) {
    const program::Option testing{.name = "testing", .help = "Testing mode", .read = flag_into(cli.testing)};
    return {
        {.name = "start",
         .about = "Start the notification service (use --output-only to print notifications instead of "
                  "showing them)"},
        {.name = "checkin",
         .about = "Send a summary notification (use --output-only to print to stdout instead of showing "
                  "notification)",
         .options = {testing},
         .on_chosen = [&cli] { cli.command = NotifyCommand::Checkin; }},
        {.name = "checkin-detailed",
         .about = "Send a detailed summary with all category levels (parent and leaf categories)",
         .options = {testing},
         .on_chosen = [&cli] { cli.command = NotifyCommand::CheckinDetailed; }},
    };
}

program::Command build_cli_command(Cli& cli) {
    return {.name = "hl-notify",
            .version = "0.2.0",
            .about = "Horalog notification service",
            .long_about =
                "Horalog notification service\n\n"
                "Provides desktop notifications for time tracking data from Horalog.\n"
                "Use --output-only to print notifications to stdout instead of showing desktop notifications "
                "(useful for scripting or integration with other tools(hl-desktop)).",
            .options = program_options(cli),
            .subcommands = subcommands(cli)};
}

}  // namespace

// A port that was given wins over testing mode: "--testing --port=5600" yields 5600, and
// "--testing" alone 5666. It is worked out on demand, so the order of the options does not matter.
std::uint16_t Cli::server_port() const {
    return port.value_or(program::default_port(testing));
}

Result<Cli, program::EarlyExit> parse_cli(std::span<const std::string> arguments) {
    Cli cli;
    // The command, with its callbacks into the local `cli`, is a temporary that is gone before
    // `cli` is returned.
    HL_TRY(program::parse_command_line(build_cli_command(cli), arguments));
    return cli;
}

}  // namespace hl::notify
