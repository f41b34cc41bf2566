// hl-desktop as its user meets it.
#include "hl-base/text.h"
#include "hl-datastore/sqlite.h"
#include "hl-desktop/user_config.h"
#include "hl-http/listener.h"
#include "hl-platform/file_system.h"
#include "support/history.h"
#include "support/http.h"
#include "support/results.h"
#include "windows-and-tray/virtual_desktop.h"

namespace hl::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Title shared by the dashboard and the page shown while the database is held elsewhere, so a
// window with this title does not yet mean that the server answers.
constexpr std::string_view kDashboard = "hl-desktop";

// Gives each test a fresh desktop and home. The helpers only write files or start the program, so
// a module or a lock file must be in place before the Program is constructed.
struct WindowMode : testing::Test {
    // With a module "hl-watcher" that is this script.
    void configure_module(std::string_view script) {
        // The script has to begin with "#!", since that is what makes write() leave a file that
        // can be run.
        desktop.write("modules/hl-watcher", script);
        // `enabled` concerns the login entry, not the modules: with it false, the listed module is
        // still started.
        desktop.write(
            home.desktop_config(),
            desktop::user_config_text({.discovery_paths = {home.path() / "modules"},
                                       .autostart = {.enabled = false, .modules = {{"hl-watcher"}}}}));
    }

    // The first run, with a dashboard that is this script.
    Program start_with_page(std::string_view script) {
        // fmt reads this literal, so its own braces are doubled, while `script` is inserted as it
        // stands and keeps single ones. The script sits inside the body, so `document.body` exists
        // when click() appends to it. What report() posts under a key is what reported() reads
        // back.
        desktop.write("page/index.html", fmt::format(R"(<body><script>
            const click = (attributes) => document.body.appendChild(Object.assign(document.createElement("a"), attributes)).click();
            const report = (key, value) => fetch("/api/0/settings/" + key,
                {{method: "POST", headers: {{"Content-Type": "application/json"}}, body: JSON.stringify(value)}});
            {}
        </script>)",
                                                     script));
        return Program(desktop.command({}, {{"HL_WEBUI_DIR", home.path() / "page"}}));
    }

    // Polls until the page has posted something under `key`. An unknown key and a null value both
    // count as "not yet", so a page cannot report null. On a timeout the expectation fails with
    // the key as its message and null is returned, so the test goes on.
    json::Value reported(const std::string& key) {
        json::Value value;
        EXPECT_TRUE(eventually([&] {
            if (!desktop.is_shown(kDashboard)) return false;
            const HttpReply reply = http_get(desktop.port(), "/api/0/settings/" + key);
            if (reply.status == 200) value = reply.json();
            return !value.is_null();
        })) << key;
        return value;
    }

    VirtualDesktop desktop;
    // Refers into `desktop`, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    const TempHome& home = desktop.home();
};

TEST_F(WindowMode, GreetsHidesWhenClosedAndComesBackForASecondLaunch) {
    Program app(desktop.command());
    desktop.wait_for_notification("Welcome to Hl-Desktop!");
    desktop.close(kDashboard);
    desktop.wait_until_shown(kDashboard, false);
    // Closing has hidden the window without ending the program, as the server still answers.
    EXPECT_EQ(http_get(desktop.port(), "/api/0/info").status, 200);

    // The second launch ends by itself with 0 although its arguments differ from the first one's;
    // the notification and the window then come from the instance that was already running.
    EXPECT_EQ(run(desktop.command({"--profile", "other"})).exit_code, 0U);
    desktop.wait_for_notification("Horalog v0.14.3 is already running.");
    desktop.wait_until_shown(kDashboard);
    EXPECT_EQ(app.stop().exit_code, 0U);
    EXPECT_THAT(desktop.log(), HasSubstr("Server shut down, exiting"));
}

TEST_F(WindowMode, StartsIntoTheTrayAfterACrashAndHeedsTheLockFile) {
    // `exec` puts sleep in the shell's place, so the module is a single process and no child
    // outlives a killed shell.
    configure_module("#!/bin/sh\nexec sleep 600");
    const auto lock_file = home.desktop_config().parent_path() / "single_instance.lock";
    desktop.write(lock_file, "");
    // An empty time is the file clock's epoch, so the lock file's time is far from the present
    // rather than that of the write above.
    std::filesystem::last_write_time(lock_file, {});
    {
        const Program killed(desktop.command());
        desktop.wait_for_log("Started module");
    }
    // With the first run's log gone, the waits below can be met only by lines of the second run.
    must(platform::remove_file(home.desktop_log()));

    Program app(desktop.command());
    desktop.wait_for_log("Failed to get updater");
    desktop.choose_from_tray({7});
    EXPECT_TRUE(eventually([&] { return contains(desktop.opened_addresses(), "?src=tray"); }));
    // The maps file lists each library loaded into the process. Without the web engine among them,
    // no dashboard has been built yet, and the tray item opened its address outside the program.
    EXPECT_THAT(must(platform::read_file(fmt::format("/proc/{}/maps", app.id()))),
                Not(HasSubstr("WebEngine")));

    // Writing the lock file while the program runs calls up the window. The file must be gone by
    // the time the window shows, as the check after that does not wait.
    desktop.write(lock_file, "");
    desktop.wait_until_shown(kDashboard);
    EXPECT_FALSE(platform::path_exists(lock_file));
}

TEST_F(WindowMode, SwitchesAModuleAndTheLoginEntryFromTheTrayAndQuits) {
    configure_module("#!/bin/sh\nexec sleep 600");
    Program app(desktop.command());
    desktop.wait_for_log("Started module: hl-watcher");

    // Two steps: the second item opens a submenu, and the first entry there is the module.
    desktop.choose_from_tray({2, 1});
    desktop.wait_for_log("Removed hl-watcher from autostart modules");
    desktop.choose_from_tray({4});
    // The configuration began with autostart off, so one click turns it on. The login entry is
    // read after this line because the line tells that it has been written.
    desktop.wait_for_log("Autostart set to true (config and OS in sync)");
    EXPECT_THAT(must(platform::read_file(home.roaming_app_data() / "autostart" / "hl-desktop.desktop")),
                HasSubstr(fmt::format("Exec=\"{}\"\n", program_path("hl-desktop"))));

    desktop.choose_from_tray({8});
    // wait() sends no signal, so the end must come from the menu item.
    EXPECT_EQ(app.wait().exit_code, 0U);
}

TEST_F(WindowMode, OpensTheAlertWindowForACrashAndGoesOnWhenItIsClosed) {
    // Crashes exactly once: the first run finds no `crashed` file, creates it and exits with 3,
    // and the next run finds it and sleeps.
    configure_module("#!/bin/sh\n[ -e crashed ] && exec sleep 600\ntouch crashed\nexit 3");
    Program app(desktop.command());
    desktop.close("Horalog");
    desktop.wait_until_shown("Horalog", false);
    EXPECT_THAT(desktop.log(), HasSubstr("Opened module-alert window for hl-watcher"));
    EXPECT_EQ(app.stop().exit_code, 0U);
}

TEST_F(WindowMode, KeepsOnlyTheDashboardsOwnLinksInItsWindow) {
    // Clicks that reach the page's handler are the ones the window keeps; preventDefault stops
    // them from leading the page away before it has reported. Of the seven links, four are kept
    // and three are handed to the desktop. Two of those merely look local: in one "localhost" is
    // the start of a longer host name, in the other it is the user name before the "@".
    const Program app = start_with_page(R"js(
        const stayed = [];
        onclick = (event) => { stayed.push(event.target.getAttribute("href")); event.preventDefault(); };
        for (const href of ["#/a", "https://127.0.0.1:1/", "about:blank", "javascript:void(0)",
                            "http://localhost.evil.example/", "http://localhost@evil.example/", "mailto:a@b.example"]) {
            click({href});
        }
        report("stayed", stayed);
        __hlInvoke("set_autostart_enabled", {enabled: false}).catch((error) => report("refusal", error));
    )js");
    EXPECT_EQ(reported("stayed"),
              parsed(R"js(["#/a", "https://127.0.0.1:1/", "about:blank", "javascript:void(0)"])js"));
    EXPECT_EQ(reported("refusal"), "command `set_autostart_enabled` is not allowed here");
    // The output ends in a newline, so three addresses split into four parts, the last one empty.
    // More than three parts therefore means that the third line is complete.
    ASSERT_TRUE(eventually([&] { return split(desktop.opened_addresses(), "\n").size() > 3; }));
    const std::string opened = desktop.opened_addresses();
    // Trimming drops that empty part. The order is left open, since the addresses may be written
    // in another order than they were clicked.
    EXPECT_THAT(split(trim(opened), "\n"),
                testing::UnorderedElementsAre("http://localhost.evil.example/",
                                              "http://localhost@evil.example/", "mailto:a@b.example"));
}

TEST_F(WindowMode, ZoomsByKeyAndSendsNewWindowsToTheBrowser) {
    // Zooming raises devicePixelRatio and shrinks the viewport in CSS pixels, which fires a
    // resize; the test on the ratio ignores resizes that have another cause.
    const Program app = start_with_page(R"js(
        onresize = () => devicePixelRatio > 1 && report("zoomed", true);
        onkeydown = (event) => event.key === "n" ? open("https://new.example/") : report("typing", true);
    )js");
    // The engine drops what is typed into a page for a moment after its scripts have begun to run.
    ASSERT_TRUE(eventually([&] {
        // Shift alone changes nothing in the page yet still fires keydown, so it can be pressed
        // again and again until one press is reported.
        desktop.press(kDashboard, "shift");
        return http_get(desktop.port(), "/api/0/settings/typing").body == "true";
    }));
    desktop.press(kDashboard, "ctrl+equal");
    // The value is not needed: reported() itself fails the test if no zoom is seen.
    reported("zoomed");
    desktop.press(kDashboard, "n");
    EXPECT_TRUE(eventually([&] { return desktop.opened_addresses() == "https://new.example/\n"; }));
}

TEST_F(WindowMode, SavesAnExportInDownloadsBesideAnOlderOne) {
    desktop.write("Downloads/export.json", "older");
    const Program app = start_with_page(
        R"(click({href: URL.createObjectURL(new Blob(["newer"])), download: "export.json"});)");
    desktop.wait_for_log("Download finished: success=true");
    EXPECT_EQ(must(platform::read_file(home.path() / "Downloads/export.json")), "older");
    EXPECT_EQ(must(platform::read_file(home.path() / "Downloads/export (1).json")), "newer");
}

TEST_F(WindowMode, KeepsTheDashboardsLocalStorageFromRunToRun) {
    for (const std::string run : {"first", "second"}) {
        // The key differs per run, so the second run cannot be answered with a setting kept from
        // the first. Storage grows from "x" to "xx" if it survives.
        Program app = start_with_page(fmt::format(
            R"(localStorage.runs = (localStorage.runs ?? "") + "x"; report("{}", localStorage.runs);)", run));
        EXPECT_EQ(reported(run), run == "first" ? "x" : "xx");
        EXPECT_EQ(app.stop().exit_code, 0U);
        // Makes the next start a first run again, which start_with_page() counts on.
        must(platform::remove_file(home.desktop_config()));
    }
}

TEST_F(WindowMode, SaysThatThePortIsTakenAndWaitsToBeStopped) {
    // Must hold the port before the program starts, and keeps it until the test ends.
    const auto other = must(http::Listener::start({.port = desktop.port()}, {}));
    Program app(desktop.command());
    desktop.press("Error", "Return");
    desktop.wait_until_shown("Error", false);
    // Unlike a held database, a taken port does not end the program once the message is dismissed.
    EXPECT_FALSE(app.has_ended());
    EXPECT_EQ(app.stop().exit_code, 0U);
}

TEST_F(WindowMode, SaysThatADaemonHoldsTheDatabaseAndEndsWithOne) {
    const Daemon daemon(home);
    Program app(desktop.command());
    desktop.press("Error", "Return");
    EXPECT_EQ(app.wait().exit_code, 1U);
    EXPECT_THAT(desktop.log(), HasSubstr(fmt::format("Database {} is in use by another Horalog server\n",
                                                     home.server_dir() / "sqlite.db")));
    EXPECT_FALSE(answers(desktop.port()));
}

// Started from a menu, either mode has no console to say it on.
TEST_F(WindowMode, EitherModeSaysThatItsConfigurationCannotBeReadAndEndsWith101) {
    // 0xE9 opens a three-byte sequence in UTF-8, but a newline follows, so the file is invalid.
    // The byte stands in a comment, which leaves the encoding as the sole reason to refuse it.
    desktop.write(home.desktop_config(), "# caf\xe9\n" + desktop::user_config_text({}));
    for (const Arguments& arguments : {Arguments{}, Arguments{"--mini"}}) {
        Program app(desktop.command(arguments));
        desktop.press("Error", "Return");
        const Outcome outcome = app.wait();
        EXPECT_EQ(outcome.exit_code, 101U);
        EXPECT_EQ(outcome.err, "Failed to read config file: stream did not contain valid UTF-8\n");
        EXPECT_FALSE(answers(desktop.port()));
    }
    // Both modes write to the same log: two occurrences of the message split it into three parts.
    EXPECT_EQ(split(desktop.log(), "Failed to read config file: stream did not contain valid UTF-8\n").size(),
              3U);
}

// A program that holds the database tells nobody when it lets go, and it may hold it for hours: in exclusive
// locking mode it lets nobody read the file, in a write transaction, as a database browser holds it, nobody
// write it.
constexpr const char* kHoldings[] = {"PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT",
                                     "BEGIN IMMEDIATE; INSERT INTO key_value VALUES ('held', 'x', 0)"};

// The lock lasts as long as the returned connection, so the caller has to keep it.
datastore::sqlite::Connection hold(const std::filesystem::path& database, const char* holding) {
    // The tests call this once or more on one database, so the history is put there the first time
    // only.
    if (!platform::path_exists(database)) put_history(database, {1});
    auto holder = must(datastore::sqlite::Connection::open(database, datastore::sqlite::Access::ReadWrite));
    // In exclusive locking mode SQLite keeps its lock after the COMMIT. The other batch leaves its
    // transaction open, so closing the connection rolls the row back, and the same key can be
    // inserted again on the next call.
    must(holder.execute_batch(holding));
    return holder;
}

TEST_F(WindowMode, EitherModeSaysThatItWaitsForAnotherProgramAndServesOnceThatLetsGo) {
    desktop.write(home.desktop_config(), desktop::user_config_text({}));
    const auto database = home.server_dir() / "sqlite.db";
    for (const char* holding : kHoldings) {
        for (const Arguments& arguments : {Arguments{}, Arguments{"--mini"}}) {
            SCOPED_TRACE(fmt::format("{} {}", holding, arguments.size()));
            // Optional, so that the lock can be released while the program is still running.
            std::optional holder = hold(database, holding);
            Program app(desktop.command(arguments));
            desktop.wait_until_shown(kDashboard);
            // The window is up but the server is not, which shows that the program is waiting and
            // has not opened the database.
            EXPECT_FALSE(answers(desktop.port()));
            holder.reset();
            ASSERT_TRUE(eventually([&] { return answers(desktop.port()); }));
            EXPECT_EQ(app.stop().exit_code, 0U);
        }
    }
}

// That wait has written nothing, and a stop gives it up at once, as the daemon does.
TEST_F(WindowMode, EitherModeEndsWithOneWhenStoppedWhileItWaitsForAnotherProgram) {
    desktop.write(home.desktop_config(), desktop::user_config_text({}));
    const auto database = home.server_dir() / "sqlite.db";
    const std::string said =
        fmt::format("Error: stopped while waiting for database {}, which another program holds\n", database);
    for (const char* holding : kHoldings) {
        // One holder outlasts four starts, two modes by two ways of stopping, so none of them can
        // get the database.
        const auto holder = hold(database, holding);
        for (const Arguments& arguments : {Arguments{}, Arguments{"--mini"}}) {
            for (const bool interrupt : {false, true}) {
                SCOPED_TRACE(fmt::format("{} {} {}", holding, arguments.size(), interrupt));
                Program app(desktop.command(arguments));
                desktop.wait_until_shown(kDashboard);
                if (interrupt) app.interrupt();
                // After an interrupt the program is merely waited for; otherwise stop() asks it to
                // end. Both must give the same code and message.
                const Outcome outcome = interrupt ? app.wait() : app.stop();
                EXPECT_EQ(outcome.exit_code, 1U);
                EXPECT_THAT(outcome.err, HasSubstr(said));
                // Otherwise the next start could be taken as shown on account of this one's
                // window.
                desktop.wait_until_shown(kDashboard, false);
            }
        }
    }
    EXPECT_FALSE(answers(desktop.port()));
}

TEST_F(WindowMode, LosesNoEventWhenTheDisplayGoesAway) {
    Program app = start_with_page(R"(report("ready", true);)");
    // The event is sent once page and server are both known to work, and the display ends right
    // after it, while the event may still be uncommitted.
    reported("ready");
    desktop.record_event();
    desktop.end_display();
    // The exit code is left unchecked. The wait matters because has_kept_event() looks with a
    // later start, which must not meet this one still running.
    app.wait();
    EXPECT_TRUE(desktop.has_kept_event());
}

// Qt's own words would send the user to reinstall the program. A start that cannot show itself leaves no
// database or setting behind.
TEST(WindowModeWithoutADisplay, SaysSoAndIsAFatalStop) {
    const TempHome home;
    for (const Arguments& arguments : {Arguments{}, Arguments{"--mini"}}) {
        // An empty optional removes the variable, so neither display is inherited from the session
        // that runs the tests, and xcb keeps Qt from choosing a platform that needs none.
        const Outcome outcome = run(home.command(
            "hl-desktop", arguments,
            {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}}));
        EXPECT_EQ(outcome.exit_code, 101U);
        EXPECT_EQ(outcome.err,
                  "Error: there is no display to show the window and the tray icon on; hl-desktop --daemon "
                  "runs without one\n");
        // Both modes share this home, so anything left by the first would show up here.
        EXPECT_FALSE(std::filesystem::exists(home.server_dir())) << arguments.size();
        EXPECT_FALSE(std::filesystem::exists(home.desktop_config())) << arguments.size();
    }
}

// Where a display is named but does not answer, Qt's own words are all there is, and they keep their lines.
TEST(WindowModeWithoutADisplay, ThatIsNamedGivesQtsWordsOnTheirLines) {
    const TempHome home;
    constexpr int kFirstDisplayPort = 6000;
    // X display n listens on TCP port 6000 + n. A free port of 41000 gives display 35000, where
    // nothing listens and the connection fails.
    const std::string display = fmt::format("127.0.0.1:{}", free_port() - kFirstDisplayPort);
    const Outcome outcome = run(
        home.command("hl-desktop", {},
                     {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}}));
    EXPECT_EQ(outcome.exit_code, 101U);
    EXPECT_THAT(outcome.err, HasSubstr("may fix this problem.\n\nAvailable platform plugins are: "));
    // Looks for a backslash followed by an n, the sign of line breaks having been escaped on the
    // way out.
    EXPECT_THAT(outcome.err, Not(HasSubstr("\\n")));
}

}  // namespace
}  // namespace hl::test
