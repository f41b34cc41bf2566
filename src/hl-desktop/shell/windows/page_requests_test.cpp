/*
 * Drives the page handler as the pages would, against a toolkit and login entries that only take
 * notes. Each test calls as a certain page, since the access table grants commands by caller, and
 * then looks at the answer, the notes and the log. The access table is the program's own, from
 * `build_app_context`, so a change to its grants can fail tests here.
 */
#include "hl-desktop/shell/windows/page_requests.h"

#include "hl-desktop/shell/autostart/fake_login_entries_test.h"
#include "hl-desktop/shell/context/app_context.h"
#include "hl-desktop/shell/windows/fake_toolkit_test.h"
#include "hl-desktop/shell/windows/update_progress_window.h"
#include "support/log_capture.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::desktop {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr Caller kDashboard{"main", "http://localhost:5600/"};
constexpr Caller kAlertPage{"module-alert", "hl-module-alert://localhost/"};
constexpr Caller kUpdatePage{"update-progress", "hl-update://localhost/"};

struct PageRequestsTest : testing::Test {
    // The order of the members matters: the environment points to the temporary home before the
    // context is built, and `pages` comes last because it refers to those above.
    test::TempHome home;
    test::ScopedEnvironment here{home.environment()};
    test::LogCapture log;
    FakeToolkit toolkit;
    FakeLoginEntries entries;
    AppContext context = build_app_context();
    Autostart autostart{entries, {"default", "/bin/hl-desktop", home.path() / "config.toml"}};
    int autostart_changes = 0;
    // Counts the calls, so a test can tell a change that was announced from one that failed.
    PageRequests pages{{toolkit, context.access, autostart, [this] { ++autostart_changes; }}};
};

TEST_F(PageRequestsTest, RunNothingForACallThatIsRefusedOrMalformed) {
    // The arguments are good, so only the caller can be the reason for the refusal.
    EXPECT_THAT(error_of(pages.invoke(kDashboard, "set_autostart_enabled", R"({"enabled":true})")),
                HasSubstr("not allowed"));
    EXPECT_THAT(error_of(pages.invoke(kDashboard, "restart_app", "{}")), HasSubstr("not allowed"));
    EXPECT_THAT(error_of(pages.invoke(kAlertPage, "format_disk", "{}")), HasSubstr("not found"));
    // In turn: no argument, a string for a bool, an array instead of an object, and text that is
    // not JSON.
    for (const char* arguments : {"{}", R"({"enabled":"true"})", "[true]", "{"}) {
        EXPECT_THAT(error_of(pages.invoke(kAlertPage, "set_autostart_enabled", arguments)),
                    HasSubstr("`enabled` for command `set_autostart_enabled`"));
    }
    // The refusals must leave no trace, neither a login entry nor an ending.
    EXPECT_TRUE(entries.commands.empty());
    EXPECT_FALSE(toolkit.ending);
}

TEST_F(PageRequestsTest, GreetAndSwitchTheLoginEntry) {
    // The answer is JSON text, so a string comes back with its quotes.
    EXPECT_EQ(must(pages.invoke(kAlertPage, "greet", R"({"name":"Ann"})")),
              R"("Hello, Ann! You've been greeted from C++!")");
    EXPECT_EQ(must(pages.invoke(kAlertPage, "get_autostart_enabled", "{}")), "false");
    EXPECT_EQ(must(pages.invoke(kAlertPage, "set_autostart_enabled", R"({"enabled":true})")), "true");
    EXPECT_EQ(must(pages.invoke(kAlertPage, "get_autostart_enabled", "{}")), "true");

    entries.fault = FakeLoginEntries::Fault::CannotWrite;
    EXPECT_EQ(error_of(pages.invoke(kAlertPage, "set_autostart_enabled", R"({"enabled":false})")),
              "Failed to disable autostart: denied");
    // One for the switch that worked; the failed one is not announced.
    EXPECT_EQ(autostart_changes, 1);
}

TEST_F(PageRequestsTest, CloseTheUpdateWindowOrRestart) {
    // No window is open yet, and closing it still succeeds.
    EXPECT_EQ(must(pages.invoke(kUpdatePage, "close_update_progress", "{}")), "null");
    show_update_progress_window(toolkit, pages, "1.0.0");
    must(pages.invoke(kUpdatePage, "close_update_progress", "{}"));
    EXPECT_EQ(toolkit.windows.at("update-progress").state, "closed");

    must(pages.invoke(kUpdatePage, "restart_app", "{}"));
    EXPECT_EQ(toolkit.ending, (Ending{.restart = true}));
}

TEST_F(PageRequestsTest, ZoomTheCallersWindow) {
    // The label must equal the caller's window name, by which the command finds the window.
    must(toolkit.create_window({.label = "main"}, pages));
    must(pages.invoke(kDashboard, "plugin:webview|set_webview_zoom", R"({"value":2})"));
    EXPECT_EQ(toolkit.windows.at("main").zoom, 2);
}

TEST_F(PageRequestsTest, HandAddressesToTheSystem) {
    must(pages.invoke(kDashboard, "open_external", R"({"url":"vscode://file/a"})"));
    must(pages.invoke(kAlertPage, "plugin:opener|open_url", R"({"url":"tel:1"})"));
    // The access table lets this page use the command; it is the address that fits no pattern.
    EXPECT_FALSE(pages.invoke(kAlertPage, "plugin:opener|open_url", R"({"url":"file:///bin/sh"})"));
    pages.on_new_window_request("https://a.example/");
    pages.on_new_window_request("file:///bin/sh");
    // Neither "file:" address is here: both were refused before they reached the toolkit.
    EXPECT_THAT(toolkit.opened, ElementsAre("vscode://file/a", "tel:1", "https://a.example/"));

    toolkit.outcome = fail("no browser");
    // The page is told nothing of the failure; only the log has it.
    EXPECT_EQ(must(pages.invoke(kDashboard, "open_external", R"({"url":"x:y"})")), "null");
    // The refused "file:" address above was logged with another reason, so it does not count here.
    EXPECT_EQ(log.count("WARN hl_desktop_lib: Failed to open URL in browser: no browser"), 1U);
}

TEST_F(PageRequestsTest, TellTheUserOfEveryExportThatFails) {
    pages.on_download_end("a.json");
    EXPECT_EQ(log.count(R"(Download finished: success=true path=Some("a.json"))"), 1U);
    EXPECT_TRUE(toolkit.dialogs.empty());

    // The name is refused before a path is chosen, which gives the first dialog.
    EXPECT_EQ(pages.on_download_request("nul.json"), std::nullopt);
    // A download that started and then failed gives the second dialog, with a different text.
    pages.on_download_end(std::nullopt);
    EXPECT_EQ(log.count("Download finished: success=false path=None"), 1U);
    ASSERT_EQ(toolkit.dialogs.size(), 2U);
    EXPECT_EQ(toolkit.dialogs[0].message,
              "Cannot save export to Downloads: Download filename is reserved on Windows");
    EXPECT_THAT(toolkit.dialogs[1].message, HasSubstr("A complete backup could not be confirmed"));
}

}  // namespace
}  // namespace hl::desktop
