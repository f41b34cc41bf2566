/*
 * Runs the notifier as a separate process and compares its output, its error stream and its exit
 * code with what is expected. The tests on the fixture share a daemon with recorded days and
 * change its settings over HTTP before they ask for a check-in. The others need no daemon: they
 * cover an unreachable server, config files that do not parse and the version.
 */
#include "hl-base/text.h"
#include "hl-platform/path.h"
#include "notify/fixtures_test.h"

namespace hl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class Checkin : public ::testing::Test {
protected:
    void SetUp() override { record_days(daemon_.port()); }

    void set(const std::string& key, std::string value) {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_LT(http_post(daemon_.port(), "/api/0/settings/" + key, std::move(value)).status, 300);
    }

    Outcome notify(const std::string& command) {
        return run(notify_command(home_, daemon_.port(), {"-o", command}));
    }

    std::string message_of(const std::string& command) {
        const Outcome outcome = notify(command);
        EXPECT_EQ(outcome.exit_code, 0U) << outcome.err;
        return *parsed(outcome.out).find("message")->as_string();
    }

    TempHome home_;
    // Uses home_, so it is declared second; it is also destroyed first, while the home still
    // exists.
    Daemon daemon_{home_};
};

TEST_F(Checkin, PrintsTodaysSummaryOnceItIsSwitchedOn) {
    // Being switched off is no failure: the exit code is 0, stdout stays empty, and the hint goes
    // to stderr and, word for word, to the log file.
    const Outcome off = notify("checkin");
    EXPECT_EQ(off.exit_code, 0U);
    EXPECT_EQ(off.out, "");
    EXPECT_THAT(off.err,
                HasSubstr(" INFO hl_notify] Notifications disabled; set enabled = true in hl-notify"));
    EXPECT_EQ(must(platform::read_file(home_.app_dir() / "Logs" / "hl-notify" / "hl-notify.log")), off.err);

    set("hl-notify", R"({"enabled":true})");
    const Outcome on = notify("checkin");
    // The time differs from run to run, so it is taken from the output itself. Parsing it and
    // formatting it again gives the same text only if it was printed in that format. The rest of
    // the line is compared exactly, with the order of its keys and the final newline.
    const std::string timestamp = *parsed(on.out).find("timestamp")->as_string();
    EXPECT_EQ(on.out, fmt::format(R"({{"app":"Horalog","message":{},"timestamp":"{}","title":"Time today"}})"
                                  "\n",
                                  json::to_text(kSummary), format_timestamp_rfc3339(at(timestamp))));

    // A parent's time includes that of its children: the 2h 15m of Programming counts for Work as
    // well.
    EXPECT_EQ(message_of("checkin-detailed"),
              "- 💼 Work: 2h 15m\n- 📊 Work > Programming: 2h 15m\n- 📱 Media: 30m\n- 📊 Media > Video: 30m");
}

TEST_F(Checkin, UsesTheUsersRulesEvenWhenTheyEndInABackslash) {
    // This time the config file switches the notifier on, not a setting. The raw strings below
    // still hold JSON escapes: `C:\\\\` decodes to the regex `C:\\`, which matches `C:\`, and the
    // name `Films\\` decodes to one that ends in a single backslash.
    write_notify_config(home_, "enabled = true");
    set("classes", R"([{"name":["On \"C\""],"rule":{"type":"regex","regex":"C:\\\\"}},
                       {"name":["Films\\"],"rule":{"type":"regex","regex":"VLC"}}])");
    set("always_active_pattern", R"("film|D:\\\\")");
    EXPECT_EQ(message_of("checkin"), "- 📊 On \"C\": 2h 15m\n- 📊 Uncategorized: 2h");
}

TEST(CheckinWithoutServer, FailsAtOnceAndSaysWhy) {
    const TempHome home;
    const std::uint16_t port = free_port();
    const Outcome outcome = run(notify_command(home, port, {"checkin"}));

    // Ends before the cause, which the test leaves open. The same reason has to appear twice, in
    // the log line and in the closing report.
    const auto reason = fmt::format("error sending request for url (http://127.0.0.1:{}/api/0/info): ", port);
    EXPECT_EQ(outcome.exit_code, 1U);
    EXPECT_EQ(outcome.out, "");
    EXPECT_THAT(outcome.err, HasSubstr(" ERROR hl_notify] Fatal error: " + reason));
    EXPECT_THAT(outcome.err, HasSubstr("\nError: " + reason));
}

// The line that a parse error quotes is the file's own, and may carry what steers a terminal.
TEST(NotifyConfigFile, IsQuotedWithinTheLinesOfTheReport) {
    const TempHome home;
    const auto file = home.path() / "forged.toml";
    // TOML forbids a bare escape character in a quoted key, so the second line cannot be parsed
    // and is quoted in the error. Next to that character the key holds U+0085 and U+2028, which
    // can pass for line breaks.
    must(platform::write_file(file, "enabled = true\n\"k\xc2\x85\xe2\x80\xa8\x1b[2J\" = 1\n"));
    const Outcome outcome =
        run(notify_command(home, free_port(), {"--config", platform::path_to_utf8(file).value(), "start"}));
    EXPECT_EQ(outcome.exit_code, 1U);
    EXPECT_THAT(outcome.err, HasSubstr("\nError: Failed to parse config file "));
    EXPECT_THAT(outcome.err, HasSubstr(R"("k\u{85}\u{2028}\u{1b}[2J" = 1)"));
    // The escaped form alone proves little if the raw bytes are printed somewhere else, so the
    // whole of stderr is searched for them.
    for (const char* raw : {"\x1b", "\xc2\x85", "\xe2\x80\xa8"}) {
        EXPECT_THAT(outcome.err, Not(HasSubstr(raw))) << quoted_text(raw);
    }
}

// The parser's diagram is its own, and keeps its lines in the log and in the report.
TEST(NotifyConfigFile, ThatDoesNotParseIsShownWithTheParsersLines) {
    const TempHome home;
    const auto file = home.path() / "unclosed.toml";
    must(platform::write_file(file, "enabled = [\n"));
    const Outcome outcome =
        run(notify_command(home, free_port(), {"--config", platform::path_to_utf8(file).value(), "start"}));
    EXPECT_EQ(outcome.exit_code, 1U);
    const std::string diagram =
        "TOML parse error at line 2, column 1\n  |\n2 | \n  | ^\nError while parsing array: encountered "
        "end-of-file\n";
    // Once in the log line, once in the report.
    for (const std::string_view start : {"] Fatal error: ", "\nError: "}) {
        const std::size_t at = outcome.err.find(start);
        ASSERT_NE(at, std::string::npos) << start;
        EXPECT_THAT(outcome.err.substr(at), StartsWith(fmt::format("{}Failed to parse config file ", start)));
        EXPECT_THAT(outcome.err.substr(at), HasSubstr("unclosed.toml: " + diagram));
    }
}

TEST(NotifyVersion, IsPrintedWithoutTouchingAnything) {
    const TempHome home;
    EXPECT_EQ(run(home.command("hl-notify", {"--version"})).out, "hl-notify 0.2.0\n");
    // Even the log folder, which lies in this directory, must not have been created.
    EXPECT_FALSE(platform::path_exists(home.app_dir()));
}

}  // namespace
}  // namespace hl::test
