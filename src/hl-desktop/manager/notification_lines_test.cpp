#include "hl-desktop/manager/notification_lines.h"

#include <gmock/gmock.h>

#include "support/log_capture.h"

namespace hl::desktop {
namespace {

TEST(NotificationLines, PicksTheNotificationsOutOfOutputThatIsCutAnywhere) {
    const std::string_view output =
        "{\"app\":\"a\",\"title\":\"Zoë\",\"message\":\"1\\n2\"}\r\n"
        "plain\n\n"
        " {\"title\":\"indented\",\"message\":\"\"}\n"
        "{\"title\":\"number\",\"message\":1}\n"
        "{\"title\":\"cut\n"
        "{\"title\":\"\xFF\",\"message\":\"\"}\n"
        "{\"title\":\"last\",\"message\":\"no line feed\"}";
    for (const std::size_t chunk : {std::size_t{1}, output.size()}) {
        const test::LogCapture log;
        std::vector<std::string> shown;
        NotificationLines lines(
            [&](const message::Notification& one) { shown.push_back(one.title + '/' + one.message); });
        for (std::size_t at = 0; at < output.size(); at += chunk) lines.feed(output.substr(at, chunk));
        EXPECT_THAT(shown, testing::ElementsAre("Zoë/1\n2"));
        lines.finish();
        EXPECT_THAT(shown, testing::ElementsAre("Zoë/1\n2", "last/no line feed"));

        EXPECT_EQ(log.count("hl-notify output: "), 7U);
        EXPECT_EQ(log.count("\r"), 0U);
        for (const char* once : {R"(hl-notify notification: {"app":"a","message":"1\n2","title":"Zoë"})",
                                 "Parsed JSON notification: title='Zoë', message length=3",
                                 "JSON notification missing title or message fields",
                                 R"(Failed to parse JSON line: {"title":"cut)",
                                 "Failed to read line from hl-notify: stream did not contain valid UTF-8"}) {
            EXPECT_EQ(log.count(once), 1U) << once;
        }
    }
}

}  // namespace
}  // namespace hl::desktop
