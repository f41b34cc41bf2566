// The whole road of an update, from a release server on loopback and with a key that is made here.
#include <algorithm>
#include <atomic>
#include <vector>

#include "hl-base/text.h"
#include "hl-desktop/user_config.h"
#include "hl-http/listener.h"
#include "hl-platform/file_system.h"
#include "hl-platform/process.h"
#include "support/full_disk.h"
#include "support/results.h"
#include "windows-and-tray/virtual_desktop.h"

namespace hl::test {
namespace {

constexpr std::string_view kProgressWindow = "Horalog Update";

// Long enough to arrive in several pieces.
std::string installer_ending_with(int exit_code) {
    // The script leaves the file `installed`, by which both the tests and the restarted program
    // know that it ran. It exits before the long line of `#`, which is there for its size alone.
    return fmt::format("#!/bin/sh\ntouch \"$HOME/installed\"\nexit {}\n{}\n", exit_code,
                       std::string(600'000, '#'));
}

http::Response whole(std::string content) {
    return http::make_response(200, "application/octet-stream", std::move(content));
}

http::Response without_length(std::string content, bool complete) {
    // If `complete` is false, the content is sent but the stream then reports failure, so the body
    // breaks off instead of ending properly.
    return {.stream = [content = std::move(content), complete](http::SendPiece send) {
        return send(content) && complete;
    }};
}

// A test may change `installer`, calls start() with the response that the server is to give for
// the download, and then acts as the user through `desktop`. The server is declared last and so
// goes first, while the desktop and the flag that its streams use still exist.
struct Update : testing::Test {
    // Runs the program against a release for which `installer` was signed, and whose download is `download`.
    Program start(const http::Response& download, bool auto_download = true, bool with_dashboard = false) {
        desktop.write("installer", installer);
        // A new key pair is made at each start without asking for a password. `-f` lets it replace
        // the one from an earlier start in the same test.
        desktop.run_tool("minisign", {"-G", "-f", "-W", "-p", "key.pub", "-s", "key"});
        desktop.run_tool("minisign", {"-S", "-s", "key", "-m", "installer"});
        const std::uint16_t port = free_port();
        // The address in the manifest is `/moved`, so each download passes through a redirect
        // before it gets the installer.
        const std::string manifest = fmt::format(
            R"({{"version":"99.0.0","platforms":{{"test":{{"url":"http://127.0.0.1:{}/moved","signature":"{}"}}}}}})",
            port, desktop.run_tool("base64", {"-w0", "installer.minisig"}));
        // The lambda holds copies of the manifest and the download, since it answers long after
        // start() has returned. The request for the manifest is known by its Accept header; what
        // is neither that nor `/moved` gets the download.
        server = must(http::Listener::start({.port = port}, [=](http::Request& request) -> http::Response {
            if (request.headers.find("Accept") == "application/json") return whole(manifest);
            if (request.target.path() == "/moved")
                return {.status = 302, .headers = {{"Location", "/installer"}}, .body = "moved"};
            return download;
        }));

        desktop::UserConfig config{.updates = {auto_download}};
        config.autostart.minimized = !with_dashboard;
        desktop.write(desktop.home().desktop_config(), desktop::user_config_text(config));
        auto command =
            desktop.command({}, {{"TEST_ENDPOINT", fmt::format("http://127.0.0.1:{}/latest.json", port)},
                                 {"TEST_PUBKEY", desktop.run_tool("base64", {"-w0", "key.pub"})}});
        // This program stands beside the test's own executable and takes the endpoint and the
        // public key from the two variables above.
        command.program = must(platform::current_executable()).replace_filename("updatable-desktop");
        return Program(command);
    }

    // A download that waits for `release`, so that the user can close the progress window first.
    http::Response held_back(std::string content) {
        // The flag is lowered when the response is made, before the program starts, so the
        // download cannot slip through. Each call holds back anew, even after an earlier
        // release().
        released = false;
        return {.stream = [this, content = std::move(content)](http::SendPiece send) {
            // This blocks while the flag is false and returns at once if release() came first.
            released.wait(false);
            return send(content).has_value();
        }};
    }

    void release() {
        // The store must come before the notification, or a woken stream would find the flag still
        // false and wait again.
        released = true;
        released.notify_all();
    }

    [[nodiscard]] bool installer_has_run() const {
        return platform::path_exists(desktop.home().path() / "installed");
    }

    // A test that fails early may leave a stream waiting. This body runs before the members are
    // destroyed, so the stream can end before the server is taken down.
    ~Update() override { release(); }

    VirtualDesktop desktop;
    std::string installer = installer_ending_with(0);
    std::atomic<bool> released = true;
    std::unique_ptr<http::Listener> server;
};

TEST_F(Update, InstallsAndRestartsWithoutLosingAnEvent) {
    Program app = start(whole(installer));
    desktop.wait_for_notification("Downloading update v99.0.0");
    desktop.wait_for_log("Update v99.0.0 installed. Waiting for user to restart.");
    // The installer is 600042 bytes long, so the line reads `600042/600042 bytes (100%)`.
    EXPECT_TRUE(
        contains(desktop.log(), fmt::format("Update progress: {0}/{0} bytes (100%)", installer.size())));

    // The event is stored just before the restart, so it is kept only if the stop writes it out.
    desktop.record_event();
    // "Restart Now" has the focus as soon as the page has loaded.
    desktop.press(kProgressWindow, "Return");
    // The key is sent again until the program has ended, since a press that comes too early has no
    // effect.
    ASSERT_TRUE(eventually([&] {
        desktop.run_tool("xdotool", {"key", "Return"});
        return app.has_ended();
    }));
    const Outcome outcome = app.wait();
    EXPECT_EQ(outcome.exit_code, 0U);
    // This line comes from the new version. The port in it shows that the arguments were handed
    // on.
    EXPECT_EQ(outcome.out, fmt::format("restarted on port {}\n", desktop.port()));
    EXPECT_TRUE(desktop.has_kept_event());
}

// Writes lost on a full disk make the stop a failure, but the database has closed all the same: the new
// version may open it.
TEST_F(Update, RestartsAfterAStopThatLostWritesItHadAnswered) {
    Program app = start(whole(installer));
    desktop.wait_for_log("Update v99.0.0 installed. Waiting for user to restart.");
    // The web engine writes files of its own, which the limit would refuse while it loads the page.
    ASSERT_TRUE(eventually([&] { return desktop.shows_content(kProgressWindow); }));
    const std::uint16_t port = desktop.port();
    ASSERT_EQ(
        http_post(port, "/api/0/buckets/window", R"({"type":"currentwindow","client":"c","hostname":"h"})")
            .status,
        200);
    const LostBatch lost = lose_a_batch(app.id(), port, desktop.home().server_dir() / "sqlite.db-wal");
    ASSERT_EQ(lost.refused.status, 500);
    const int second = lost.answered;

    // The keys go out only after the batch is lost, so the restart meets a stop that has a failure
    // to report.
    desktop.press(kProgressWindow, "Return");
    ASSERT_TRUE(eventually([&] {
        desktop.run_tool("xdotool", {"key", "Return"});
        return app.has_ended();
    }));
    const Outcome outcome = app.wait();
    // The new version returns success, so the 1 belongs to the run that lost the writes.
    EXPECT_EQ(outcome.exit_code, 1U);
    EXPECT_THAT(outcome.err, testing::HasSubstr(fmt::format("Error: {}{}", second, kLostWrites)));
    EXPECT_EQ(outcome.out, fmt::format("restarted on port {}\n", port));
    EXPECT_FALSE(contains(desktop.log(), "Not restarting"));
}

TEST_F(Update, WaitsForConsentAndNeedsNoLength) {
    // Without automatic download the program asks first. The response gives no length, so no share
    // can be worked out, and the log must hold no progress line.
    const Program app = start(without_length(installer, true), false);
    desktop.wait_until_shown("Update Available");
    EXPECT_FALSE(installer_has_run());
    desktop.press("Update Available", "Return");
    desktop.wait_for_log("Update v99.0.0 installed.");
    EXPECT_TRUE(installer_has_run());
    EXPECT_FALSE(contains(desktop.log(), "Update progress"));
}

TEST_F(Update, TakesAClosedQuestionForANo) {
    const Program app = start(whole(installer), false);
    // The dialog is closed by the window manager's key and not by one of its buttons, which must
    // count as a refusal.
    desktop.close("Update Available");
    desktop.wait_for_log("User declined download of update v99.0.0.");
}

// Without the progress window the outcome comes as a dialog, whose only button is the one that restarts.
TEST_F(Update, RestartsOnlyWhenTheUserSaysSo) {
    constexpr std::string_view kReady = "Update Ready";
    for (const std::string_view dismissal : {"Escape", "alt+F4"}) {
        Program app = start(held_back(installer));
        // The window must be gone before release(). If the download ended earlier, the outcome
        // would appear in that window and the dialog would not come.
        desktop.close(kProgressWindow);
        desktop.wait_until_shown(kProgressWindow, false);
        release();
        desktop.press(kReady, dismissal);
        desktop.wait_for_log("User deferred restart after update install.");
        desktop.wait_until_shown(kReady, false);
        EXPECT_FALSE(app.has_ended()) << dismissal;
        EXPECT_EQ(app.stop().exit_code, 0U);
        EXPECT_FALSE(contains(desktop.log(), "User confirmed restart")) << dismissal;
        // Both files must go before the next pass. An old log would satisfy its waits at once, and
        // `installed` would make the program play the new version from the start.
        must(platform::remove_file(desktop.home().desktop_log()));
        must(platform::remove_file(desktop.home().path() / "installed"));
    }

    Program app = start(held_back(installer));
    desktop.close(kProgressWindow);
    desktop.wait_until_shown(kProgressWindow, false);
    release();
    desktop.press(kReady, "Return");
    EXPECT_EQ(app.wait().exit_code, 0U);
    EXPECT_TRUE(contains(desktop.log(), "User confirmed restart after update install."));
}

// The window must show its page whatever other window is open, from its first state to its last.
TEST_F(Update, ShowsItsProgressBesideTheDashboard) {
    constexpr std::string_view kDashboard = "hl-desktop";
    const Program app = start(held_back(installer), true, true);
    desktop.wait_until_shown(kDashboard);
    desktop.wait_until_shown(kProgressWindow);
    // The download is still held back here, so this sees the first state of the page; the same
    // check after release() sees the last.
    EXPECT_TRUE(eventually([&] { return desktop.shows_content(kProgressWindow); }));
    release();
    desktop.wait_for_log("Update v99.0.0 installed. Waiting for user to restart.");
    EXPECT_TRUE(eventually([&] { return desktop.shows_content(kProgressWindow); }));
    EXPECT_TRUE(eventually([&] { return desktop.shows_content(kDashboard); }));
}

TEST_F(Update, RunsNothingThatIsTamperedWithCutShortOrMissing) {
    constexpr std::string_view kFailure = "Failed to install update: ";
    constexpr std::string_view kForged = "the signature does not match the download";
    // Each download comes with the reasons that may be logged for it, of which one is enough.
    const std::pair<http::Response, std::vector<std::string_view>> cases[] = {
        {whole(installer + "#"), {kForged}},
        // Qt at times takes a chunked body that breaks off after a whole chunk for complete; then the
        // signature refuses it.
        {without_length(installer.substr(0, 300'000), false), {"Connection closed", kForged}},
        {http::status_response(404), {"Download request failed with status: 404"}},
    };
    for (const auto& [download, reasons] : cases) {
        Program app = start(download);
        desktop.wait_for_log(kFailure);
        // After a failure the progress window stays open, so the user can read the reason.
        desktop.wait_until_shown(kProgressWindow);
        EXPECT_EQ(app.stop().exit_code, 0U);
        EXPECT_FALSE(installer_has_run());
        const std::string log = desktop.log();
        EXPECT_TRUE(std::ranges::any_of(reasons, [&](std::string_view reason) {
            return contains(log, fmt::format("{}{}", kFailure, reason));
        })) << log;
        // The next pass would otherwise find this failure in the log and not wait for its own. No
        // `installed` needs removing, since no installer ran.
        must(platform::remove_file(desktop.home().desktop_log()));
    }
}

TEST_F(Update, ReportsAnInstallerThatFails) {
    // This must come before start(), which writes and signs the text that it finds here.
    installer = installer_ending_with(7);
    const Program app = start(whole(installer));
    desktop.wait_for_log("Failed to install update: the installer ended with exit code 7");
}

}  // namespace
}  // namespace hl::test
