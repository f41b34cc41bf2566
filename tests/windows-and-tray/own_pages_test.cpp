// The two pages that are compiled in, in the real web engine. The test is their program, and reads them
// through the bridge.
#include <QCoreApplication>

#include "hl-desktop/shell/context/window_names.h"
#include "hl-desktop/shell/windows/fake_toolkit_test.h"
#include "hl-desktop/shell/windows/module_alert_window.h"
#include "hl-desktop/shell/windows/update_progress_window.h"
#include "hl-desktop/ui/qt_toolkit.h"
#include "support/results.h"
#include "windows-and-tray/virtual_desktop.h"

namespace hl::desktop {
namespace {

using test::parsed;

// Serves both pages as their handler. The command `report` carries values from a page to read();
// any other command is noted and refused, which also drives the page into its failure path.
struct Recorder : DeafPageHandler {
    Result<std::string> invoke(const Caller& caller, std::string_view command,
                               std::string_view arguments) override {
        if (command == "report") {
            report = parsed(arguments);
            return "null";
        }
        calls.push_back(fmt::format("{} in {} at {}", command, caller.window, caller.page_address));
        return fail("refused");
    }

    std::optional<json::Value> report;
    // Nothing clears this list between tests, so a command sent by an earlier test would show up
    // in the comparison at the end of a later one.
    std::vector<std::string> calls;
};

// A process has one Qt application and one web engine in its life, so all these tests share them.
struct Stage {
    // The order of the members matters. The environment names the display and the bus of
    // `desktop`, and the toolkit comes last, when both are in place; destruction goes the other
    // way round.
    test::VirtualDesktop desktop;
    test::ScopedEnvironment here{desktop.environment()};
    Recorder handler;
    QtToolkit toolkit{build_app_context().config};
};

// The references below are bound as each test's fixture object is built, so the stage must exist
// by then. That is why it is made for the suite and not in a constructor.
struct OwnPages : testing::Test {
    static void SetUpTestSuite() { stage.emplace(); }
    static void TearDownTestSuite() { stage.reset(); }

    // The pages live on this thread's event loop, so nothing moves unless events are processed
    // here between two checks. On a timeout it throws, so that read() does not go on to use an
    // empty report.
    void run_until(FunctionRef<bool()> condition) {
        const bool reached = test::eventually([&] {
            QCoreApplication::processEvents();
            return condition();
        });
        if (!reached) throw std::runtime_error("the page does not answer");
    }

    // The value of an expression in which `$` finds an element and `text` its text.
    json::Value read(std::string_view window, std::string_view expression) {
        // Without this the wait below would end at once with the value of the previous read.
        handler.report.reset();
        // The script's result comes back through the bridge, not from evaluate(). The outer braces
        // make a block, so that `$` and `text` can be declared anew at each read of the same page.
        // Several expressions parted by commas become one array: `innerWidth, innerHeight` gives
        // `[420,240]`.
        toolkit.find_window(window)->evaluate(fmt::format(
            R"({{ const $ = (s) => document.querySelector(s), text = (s) => $(s).innerText; __hlInvoke("report", [{}]); }})",
            expression));
        run_until([this] { return handler.report.has_value(); });
        return *handler.report;
    }

    static inline std::optional<Stage> stage;
    Recorder& handler = stage->handler;
    Toolkit& toolkit = stage->toolkit;
};

TEST_F(OwnPages, TheAlertListsEachModuleOnceAndSumsThemUp) {
    // Gives the icon, the heading and then one string for each row, whose lines are the module,
    // its state and the detail.
    const auto state = [this] {
        return read(
            kModuleAlertWindow,
            R"(text("#header-icon"), text("#heading"), ...[...$("#list").children].map((row) => row.innerText))");
    };
    // No alert window is open yet, so this update is dropped: `early` appears in none of the
    // states below.
    update_module_alert(toolkit, {"early", "dropped", true});
    show_module_alert_window(toolkit, handler, {"b", "first"});
    // A second alert for `b` replaces the detail in its row. The tags, quotes, line break and
    // backslash must come out as plain text and not as markup or script.
    show_module_alert_window(toolkit, handler, {"b", "<b>\"two\"</b>\n\\lines"});
    EXPECT_EQ(state(), parsed(R"(["!", "A module stopped", "b\nRestarting\n<b>\"two\"</b>\n\\lines"])"));

    show_module_alert_window(toolkit, handler, {"a", "Couldn’t restart"});
    update_module_alert(toolkit, {"b", "up", true});
    EXPECT_EQ(state(),
              parsed(R"(["!", "Some modules stopped", "b\nRunning\nup", "a\nStopped\nCouldn’t restart"])"));

    // `b` already runs, so with `a` the last stopped row is gone, and the icon and heading change
    // for the whole window.
    update_module_alert(toolkit, {"a", "up", true});
    EXPECT_EQ(state(), parsed(R"(["✓", "Modules are running again", "b\nRunning\nup", "a\nRunning\nup"])"));

    // Closing forgets the rows: the window that opens next lists `c` alone.
    toolkit.find_window(kModuleAlertWindow)->close();
    show_module_alert_window(toolkit, handler, {"c", "anew"});
    EXPECT_EQ(state(), parsed(R"(["!", "A module stopped", "c\nRestarting\nanew"])"));
}

TEST_F(OwnPages, TheUpdateFollowsEachStateAndCallsBack) {
    // The fourth value is `true` while the second button is hidden and its label once it shows, so
    // one slot tells both.
    const auto state = [this] {
        return read(kUpdateProgressWindow, R"(text("#status"), text("#percent"), $("#restart-btn").disabled,
                                              $("#later-btn").hidden || text("#later-btn"))");
    };
    show_update_progress_window(toolkit, handler, "1.2.3");
    EXPECT_EQ(read(kUpdateProgressWindow, R"(text("#version"), innerWidth, innerHeight)"),
              parsed(R"(["Version 1.2.3", 420, 240])"));
    EXPECT_EQ(state(), parsed(R"(["Starting download…", "", true, true])"));
    set_update_progress(toolkit, 41.6, 416, 1000);
    EXPECT_EQ(state(), parsed(R"(["Downloading update…", "42%", true, true])"));
    set_update_installing(toolkit);
    EXPECT_EQ(state(), parsed(R"(["Download complete. Installing…", "100%", true, true])"));
    ASSERT_TRUE(set_update_ready(toolkit));
    EXPECT_EQ(state(), parsed(R"(["Update installed. Restart to apply.", "100%", false, "Later"])"));

    // The click is only the start of the restart. Its refusal reaches the page later, so the next
    // line reads the state again and again until the message is there.
    read(kUpdateProgressWindow, R"($("#restart-btn").click())");
    run_until([&] { return state() == parsed(R"(["Failed to restart: refused", "", true, "Close"])"); });
    // This uses evaluate() and not read(), since the click closes the window and a report from a
    // closing page may not arrive.
    toolkit.find_window(kUpdateProgressWindow)->evaluate(R"(document.querySelector("#later-btn").click())");
    run_until([this] { return toolkit.find_window(kUpdateProgressWindow) == nullptr; });
    EXPECT_THAT(handler.calls,
                testing::ElementsAre("restart_app in update-progress at hl-update://localhost/",
                                     "close_update_progress in update-progress at hl-update://localhost/"));
}

}  // namespace
}  // namespace hl::desktop
