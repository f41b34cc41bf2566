// Both modes with their real server, datastore and module manager, on a desktop that only takes notes.
#include "hl-datastore/sqlite.h"
#include "hl-desktop/shell/autostart/fake_login_entries_test.h"
#include "hl-desktop/shell/mini_mode.h"
#include "hl-desktop/shell/window_mode.h"
#include "hl-desktop/shell/windows/fake_toolkit_test.h"
#include "hl-http/listener.h"
#include "hl-platform/file_system.h"
#include "hl-platform/process.h"
#include "support/http.h"
#include "support/log_capture.h"
#include "support/program.h"
#include "support/program_system.h"
#include "support/results.h"

namespace hl::desktop {
namespace {

using test::must;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

struct ModeTest : testing::Test {
    void write(const std::filesystem::path& path, std::string_view text) {
        must(platform::create_folders(path.parent_path()));
        must(platform::write_file(path, text));
    }
    void configure(AutostartConfig autostart) {
        write(home.desktop_config(), user_config_text({.autostart = std::move(autostart)}));
    }
    void wait_for_full_menu() {
        toolkit.run_until([this] { return toolkit.menus_built > 1; });
    }
    MiniMode start_mini() { return {toolkit, args, context.config, prepare_mini_mode(args).value()}; }
    WindowMode start_windows() { return {toolkit, args, context, entries, load_config()}; }

    test::TempHome home;
    test::ScopedEnvironment here{home.environment({{"HL_DISABLE_AUTO_UPDATE", "1"}})};
    test::LogCapture log;
    CliArgs args{.port = test::free_port()};
    std::string dashboard = fmt::format("http://localhost:{}/", *args.port);
    AppContext context = build_app_context();
    FakeLoginEntries entries;
    FakeToolkit toolkit;
};

TEST_F(ModeTest, WindowModeGreetsOnTheFirstRunOnly) {
    {
        const WindowMode mode = start_windows();
        EXPECT_THAT(toolkit.notifications, ElementsAre(HasSubstr("Welcome to Hl-Desktop!")));
        EXPECT_EQ(toolkit.windows.at("main").state, "shown");
        EXPECT_EQ(toolkit.windows.at("main").settings.address, dashboard);
        EXPECT_THAT(toolkit.menu, ElementsAre("open", "autostart", "quit"));
        EXPECT_TRUE(toolkit.checkmarks.at("autostart"));
    }
    FakeToolkit later;
    const WindowMode mode(later, args, context, entries, load_config());
    EXPECT_THAT(later.notifications, IsEmpty());
    EXPECT_TRUE(later.windows.empty());
}

TEST_F(ModeTest, WindowModeShowsTheDashboardOnTheFirstRunEvenWhenTheGreetingFails) {
    toolkit.notifying = fail("no notification service");
    const WindowMode mode = start_windows();
    EXPECT_THAT(toolkit.notifications, IsEmpty());
    EXPECT_EQ(toolkit.windows.at("main").state, "shown");
    EXPECT_THAT(log.lines(),
                Contains(HasSubstr("Failed to show first run notification: no notification service")));
}

TEST_F(ModeTest, WindowModeShowsTheDashboardAtStartOnlyWhenConfiguredTo) {
    for (const bool enabled : {false, true}) {
        configure({.enabled = enabled, .minimized = false});
        const WindowMode mode = start_windows();
        EXPECT_EQ(toolkit.windows.contains("main"), enabled);
    }
}

TEST_F(ModeTest, WindowModeActsOnItsMenu) {
    configure({});
    const WindowMode mode = start_windows();
    wait_for_full_menu();

    for (const char* id : {"open", "support", "config_folder", "autostart", "notify_toggle"})
        toolkit.click(id);
    EXPECT_EQ(toolkit.windows.at("main").state, "in front");
    EXPECT_THAT(toolkit.opened, ElementsAre(context.config.support_url,
                                            fmt::format("selected {}", home.desktop_config().parent_path())));
    EXPECT_TRUE(toolkit.checkmarks.at("autostart"));
    toolkit.run_until([this] { return toolkit.checkmarks.at("notify_toggle"); });
    EXPECT_EQ(test::http_get(*args.port, "/api/0/settings/hl-notify").json(),
              test::parsed(R"({"enabled":true})"));

    entries.fault = FakeLoginEntries::Fault::CannotWrite;
    toolkit.click("autostart");
    EXPECT_TRUE(toolkit.checkmarks.at("autostart"));
    EXPECT_EQ(toolkit.dialogs.at(0).message,
              "Could not change the start-at-login setting.\n\nFailed to disable autostart: denied");

    toolkit.click("quit");
    EXPECT_EQ(toolkit.ending, Ending{});
}

TEST_F(ModeTest, WindowModeExplainsWhyItCannotServeAndStartsNothingElse) {
    write(home.desktop_config(), "port = [");
    const auto other = must(http::Listener::start({.port = *args.port}, {}));
    const WindowMode mode = start_windows();
    ASSERT_EQ(toolkit.dialogs.size(), 2U);
    EXPECT_EQ(toolkit.dialogs[0].message, "Malformed config file. Using default config.");
    EXPECT_EQ(toolkit.dialogs[1].message, fmt::format("Port {} is already in use", *args.port));
    EXPECT_TRUE(toolkit.tooltip.empty() && toolkit.windows.empty() && !toolkit.ending &&
                !mode.lock_file_to_watch());
}

TEST_F(ModeTest, AnotherServerOnTheDatabaseEndsEitherModeOnceTheUserKnows) {
    const auto lock = home.server_dir() / "sqlite.db.lock";
    write(lock, "");
    platform::File other = must(platform::File::open(lock, platform::OpenMode::Update));
    ASSERT_TRUE(must(other.try_lock()));
    const std::string message =
        fmt::format("Database {} is in use by another Horalog server", home.server_dir() / "sqlite.db");

    const WindowMode mode = start_windows();
    ASSERT_EQ(toolkit.dialogs.size(), 1U);
    EXPECT_EQ(toolkit.dialogs[0].message, message);
    EXPECT_TRUE(toolkit.tooltip.empty() && toolkit.windows.empty() && !toolkit.ending);
    toolkit.dialogs[0].on_answer(true);
    EXPECT_EQ(toolkit.ending, (Ending{.exit_code = 1}));

    const auto mini = prepare_mini_mode(args);
    ASSERT_FALSE(mini);
    EXPECT_EQ(mini.error().message, message);
    EXPECT_EQ(mini.error().kind, PreparationError::Kind::Database);
}

TEST_F(ModeTest, ADatabaseThatCannotBeOpenedEndsEitherModeOnceTheUserKnows) {
    const auto database = home.server_dir() / "sqlite.db";
    const std::string garbage(5000, 'x');
    write(database, garbage);
    const std::string message = fmt::format("Error: database {} cannot be opened: ", database);

    const WindowMode mode = start_windows();
    ASSERT_EQ(toolkit.dialogs.size(), 1U);
    EXPECT_THAT(toolkit.dialogs[0].message, testing::StartsWith(message));
    EXPECT_TRUE(toolkit.tooltip.empty() && toolkit.windows.empty() && !toolkit.ending);
    toolkit.dialogs[0].on_answer(true);
    EXPECT_EQ(toolkit.ending, (Ending{.exit_code = 1}));

    const auto mini = prepare_mini_mode(args);
    ASSERT_FALSE(mini);
    EXPECT_EQ(mini.error().message, toolkit.dialogs[0].message);
    EXPECT_EQ(mini.error().kind, PreparationError::Kind::Database);
    EXPECT_EQ(must(platform::read_file(database)), garbage);
}

// Such a program may hold the database for hours, and tells nobody when it lets go. In exclusive locking mode
// it lets nobody read the file; in a write transaction, as a database browser holds it, nobody write it.
constexpr const char* kHoldings[] = {"PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT",
                                     "BEGIN IMMEDIATE; INSERT INTO key_value VALUES ('held', 'x', 0)"};

datastore::sqlite::Connection hold(const std::filesystem::path& database, const char* holding) {
    must(platform::create_folders(database.parent_path()));
    must(datastore::DatastoreHandle::open(database).close());
    auto holder = must(datastore::sqlite::Connection::open(database, datastore::sqlite::Access::ReadWrite));
    must(holder.execute_batch(holding));
    return holder;
}

TEST_F(ModeTest, WindowModeSaysThatItWaitsForAnotherProgramAndStartsOnceThatLetsGo) {
    const auto database = home.server_dir() / "sqlite.db";
    for (const char* holding : kHoldings) {
        SCOPED_TRACE(holding);
        std::optional holder = hold(database, holding);
        // A first run, which shows the dashboard.
        if (platform::path_exists(home.desktop_config())) must(platform::remove_file(home.desktop_config()));
        FakeToolkit waiting;
        const WindowMode mode(waiting, args, context, entries, load_config());
        ASSERT_EQ(waiting.dialogs.size(), 1U);
        EXPECT_EQ(waiting.dialogs[0].kind, Dialog::Kind::Information);
        EXPECT_EQ(
            waiting.dialogs[0].message,
            fmt::format("Waiting for another program to let go of {}.\n\nHoralog starts as soon as that "
                        "program lets go of it.",
                        database));
        EXPECT_TRUE(waiting.tooltip.empty() && waiting.windows.empty() && !waiting.ending);

        holder.reset();
        waiting.run_until([&] { return !waiting.tooltip.empty(); });
        EXPECT_EQ(waiting.windows.at("main").state, "shown");
        EXPECT_EQ(test::http_get(*args.port, "/api/0/info").status, 200);
    }
}

// The wait has written nothing, so a stop gives it up at once, as the daemon does.
TEST_F(ModeTest, WindowModeEndsWithOneWhenStoppedWhileItWaitsForAnotherProgram) {
    const auto database = home.server_dir() / "sqlite.db";
    for (const char* holding : kHoldings) {
        SCOPED_TRACE(holding);
        const auto holder = hold(database, holding);
        const test::LogCapture stop_log;
        FakeToolkit waiting;
        const WindowMode mode(waiting, args, context, entries, load_config());
        ASSERT_EQ(waiting.dialogs.size(), 1U);
        // As Ctrl+C does: a console that closes would end this process on Windows.
        test::send_stop_request(platform::process_id(), test::StopRequest::Interrupt);
        waiting.run_until([&] { return waiting.ending.has_value(); });
        EXPECT_EQ(waiting.ending, (Ending{.exit_code = 1}));
        EXPECT_TRUE(stop_log.wait_for(fmt::format(
            "Error: stopped while waiting for database {}, which another program holds", database)));
        EXPECT_TRUE(waiting.tooltip.empty() && waiting.windows.empty());
    }
}

TEST_F(ModeTest, MiniModeGivesTheApiKeyToTheBrowserAndNeverToTheLog) {
    write(home.server_dir() / "config.toml", "[auth]\napi_key = \"s3cret\"\n");
    const MiniMode mode = start_mini();
    toolkit.click("open");
    toolkit.click("log_folder");
    EXPECT_THAT(toolkit.opened, ElementsAre(dashboard + "?token=s3cret",
                                            fmt::format("{}", home.desktop_log().parent_path())));
    EXPECT_THAT(log.lines(),
                Contains("INFO hl_desktop_lib::mini: Running hl-desktop mini mode at " + dashboard));
    EXPECT_EQ(log.count("s3cret"), 0U);
    EXPECT_THAT(toolkit.notifications,
                ElementsAre("Hl-Desktop: Welcome to Hl-Desktop! Use the tray icon to open the dashboard."));
}

TEST_F(ModeTest, MiniModeTakesAModuleEntryWithoutANameForAnUnknownModule) {
    const MiniMode mode = start_mini();
    toolkit.click("module:");
    EXPECT_TRUE(log.wait_for("Ignoring tray click for unknown module"));
}

TEST_F(ModeTest, NeitherMenuInvitesASupporter) {
    {
        const MiniMode mode = start_mini();
        EXPECT_THAT(toolkit.menu,
                    ElementsAre("open", "modules", "config_folder", "log_folder", "support", "quit"));
        test::http_post(*args.port, "/api/0/settings/supporter", "true");
    }
    {
        const MiniMode mode = start_mini();
        EXPECT_THAT(toolkit.menu, Not(Contains("support")));
    }
    FakeToolkit later;
    const WindowMode mode(later, args, context, entries, load_config());
    later.run_until([&] { return later.menus_built > 1; });
    EXPECT_THAT(later.menu, Not(Contains("support")));
}

TEST_F(ModeTest, MiniModeReportsAServerThatFailsAndEndsWithOne) {
    configure({});
    auto preparation = prepare_mini_mode(args).value();
    const auto other = must(http::Listener::start({.port = *args.port}, {}));
    const MiniMode mode(toolkit, args, context.config, std::move(preparation));
    toolkit.run_until([this] { return toolkit.ending.has_value(); });
    EXPECT_EQ(toolkit.ending, (Ending{.exit_code = 1}));
    EXPECT_THAT(toolkit.notifications, ElementsAre(HasSubstr("Horalog Error: Server failed: ")));
}

}  // namespace
}  // namespace hl::desktop
