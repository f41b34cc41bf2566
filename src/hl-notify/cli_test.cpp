/*
 * Parses whole command lines and checks the port and command that result, or the exit code of a
 * refusal.
 */
#include "hl-notify/cli.h"

#include <gtest/gtest.h>

#include "hl-base/text.h"

namespace hl::notify {
namespace {

// Words are split at spaces, so no argument here can contain one.
auto parse(std::string_view line) {
    const auto words = split(line, " ");
    return parse_cli(std::vector<std::string>(words.begin(), words.end()));
}

// "-vo" joins two short flags and names no command, which leaves Start and the normal port.
TEST(NotifyCli, ChoosesThePortAndTheCommand) {
    const std::tuple<const char*, int, NotifyCommand> cases[] = {
        {"-vo", 5600, NotifyCommand::Start},
        {"--testing start", 5666, NotifyCommand::Start},
        {"--testing --port=5600", 5600, NotifyCommand::Start},
        {"--testing checkin", 5666, NotifyCommand::Checkin},
        {"checkin-detailed --testing", 5666, NotifyCommand::CheckinDetailed},
        {"--port 1234 checkin --testing", 1234, NotifyCommand::Checkin},
    };
    for (const auto& [line, port, command] : cases) {
        const auto cli = parse(line);
        ASSERT_TRUE(cli) << line;
        EXPECT_EQ(cli->server_port(), port) << line;
        EXPECT_EQ(cli->command, command) << line;
    }
}

// Covers an option after the wrong command, a port one above the 16-bit range, a repeated flag and
// a second command.
TEST(NotifyCli, TakesEachOptionOnlyInItsPlace) {
    for (const char* line :
         {"start --testing", "checkin --output-only", "--port 65536", "-v -v", "checkin start"}) {
        const auto cli = parse(line);
        ASSERT_FALSE(cli) << line;
        EXPECT_EQ(cli.error().code, 2) << line;
    }
}

}  // namespace
}  // namespace hl::notify
