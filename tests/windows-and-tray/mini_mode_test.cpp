/*
 * Runs the program with `--mini` on a virtual desktop and judges it from outside, by its
 * notifications, log, opened addresses, standard error and exit code. In each test the
 * VirtualDesktop is declared first, so it outlives the program that is started on it. Choices in
 * the tray menu are given as positions, so a change in the order of the menu's items needs a
 * change here.
 */
#include "hl-base/text.h"
#include "hl-desktop/user_config.h"
#include "hl-http/listener.h"
#include "hl-platform/file_system.h"
#include "support/results.h"
#include "windows-and-tray/virtual_desktop.h"

namespace hl::test {
namespace {

TEST(MiniMode, UsesTheBrowserAndNotificationsInPlaceOfWindows) {
    const VirtualDesktop desktop;
    const TempHome& home = desktop.home();
    // The file `crashed` is the script's memory between runs. The first run finds none, makes it
    // and exits with 3; the second finds it and sleeps, which counts as running again.
    desktop.write("modules/hl-watcher", "#!/bin/sh\n[ -e crashed ] && exec sleep 600\ntouch crashed\nexit 3");
    desktop.write(home.desktop_config(),
                  desktop::user_config_text({.discovery_paths = {home.path() / "modules"},
                                             .autostart = {.modules = {{"hl-watcher"}}}}));
    desktop.write(home.server_dir() / "config.toml", "[auth]\napi_key = \"s3cret\"\n");

    Program app(desktop.command({"--mini", "--verbose"}));
    desktop.wait_for_notification("hl-watcher: Stopped unexpectedly.");
    desktop.wait_for_notification("hl-watcher: running again");
    desktop.choose_from_tray({2, 1});
    // The log line proves that the first choice took effect before the menu is opened a second
    // time.
    desktop.wait_for_log("Removed hl-watcher from autostart modules");
    desktop.choose_from_tray({1});
    EXPECT_TRUE(eventually([&] {
        // The whole file is compared, so an address opened by the earlier choice would fail this
        // too.
        return desktop.opened_addresses() ==
               fmt::format("http://localhost:{}/?token=s3cret\n", desktop.port());
    }));
    // The browser that it starts would otherwise never hear a stop.
    EXPECT_EQ(desktop.blocked_signals_of_openers(), "SigBlk:\t0000000000000000\n");

    // Only web pages need a graphics driver, and it would stay for the whole run.
    EXPECT_FALSE(contains(must(platform::read_file(fmt::format("/proc/{}/maps", app.id()))), "_dri.so"));

    // This item makes the program quit by itself, so wait() follows and not stop().
    desktop.choose_from_tray({6});
    EXPECT_EQ(app.wait().exit_code, 0U);
    EXPECT_FALSE(contains(desktop.log(), "s3cret"));
}

TEST(MiniMode, KeepsTheApiKeyOutOfTheComplaintAboutAMissingBrowser) {
    const VirtualDesktop desktop;
    desktop.write(desktop.home().server_dir() / "config.toml", "[auth]\napi_key = \"s3cret\"\n");
    // The changes given here win over the desktop's own, so this PATH hides the `xdg-open` script
    // in the home's `bin`.
    Program app(
        desktop.command({"--mini", "--verbose"}, {{"PATH", "/nonexistent"}, {"BROWSER", std::nullopt}}));
    desktop.choose_from_tray({1});
    desktop.wait_for_log("Failed to open dashboard");
    const Outcome outcome = app.stop();
    EXPECT_EQ(outcome.exit_code, 0U);
    EXPECT_FALSE(contains(desktop.log() + outcome.err, "s3cret"));
}

TEST(MiniMode, EndsWithOneWhenThePortIsTaken) {
    const VirtualDesktop desktop;
    const auto other = must(http::Listener::start({}, {}));
    // The command comes from the home and not from desktop.command(), which would add a `--port`
    // of its own.
    const Outcome outcome = run(desktop.home().command(
        "hl-desktop", {"--mini", "--port", std::to_string(other->port())}, desktop.environment()));
    EXPECT_EQ(outcome.exit_code, 1U);
    EXPECT_EQ(outcome.err, fmt::format("Port {} is already in use\n", other->port()));
}

TEST(MiniMode, SaysThatADaemonHoldsTheDatabaseAndEndsWithOne) {
    const VirtualDesktop desktop;
    const Daemon daemon(desktop.home());
    Program app(desktop.command({"--mini"}));
    // The program shows its error in a dialog and stays until that is dismissed, so the key must
    // come before wait().
    desktop.press("Error", "Return");
    const Outcome outcome = app.wait();
    EXPECT_EQ(outcome.exit_code, 1U);
    EXPECT_EQ(outcome.err, fmt::format("Database {} is in use by another Horalog server\n",
                                       desktop.home().server_dir() / "sqlite.db"));
    EXPECT_FALSE(answers(desktop.port()));
}

}  // namespace
}  // namespace hl::test
