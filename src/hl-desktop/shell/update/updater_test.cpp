/*
 * Drives the updater from the check to the restart with a fake toolkit that records requests,
 * dialogs, windows and notifications instead of performing them. A test starts a check, then plays
 * the server through answer(), which also runs the background work before it returns. The
 * signature is really verified, against the fixed key and installer, while the last step is
 * replaced by a function that records what it was given. Results are read from the log, the window
 * scripts and the recorded calls.
 */
#include "hl-desktop/shell/update/updater.h"

#include "hl-desktop/shell/update/signed_release_test.h"
#include "hl-desktop/shell/windows/fake_toolkit_test.h"
#include "support/log_capture.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::desktop {
namespace {

using platform::InstallerState;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The doubled braces come out as single ones. Whatever the version, the signature fits kInstaller
// and nothing else.
std::string manifest(std::string_view version, std::string_view platform = "here") {
    return fmt::format(
        R"({{"version":"{}","platforms":{{"{}":{{"url":"https://a.example/i","signature":"{}"}}}}}})",
        version, platform, kSignature);
}

struct UpdaterTest : testing::Test {
    // Answers the latest request, and lets all happen that follows from it.
    void answer(const Result<int>& status, std::string_view body = {}) {
        const Fetch& fetch = toolkit.fetches.back();
        // The whole body arrives as one piece with its size as the total, so a download jumps
        // straight to 100%.
        if (!body.empty()) fetch.on_piece(body, body.size());
        fetch.on_end(status);
        while (const auto task = toolkit.tasks.try_receive()) (*task)();
    }

    // Leaves the installer's request as the latest one, so the next answer() is the reply to the
    // download.
    void start_download() {
        updater.check_for_updates(true);
        answer(200, manifest("v1.1.0"));
    }

    FakeWindow& window() { return toolkit.windows.at("update-progress"); }

    // Removes the variable for the length of a test, so that the environment of whoever runs the
    // tests cannot switch the updater off.
    test::ScopedEnvironment allowed{{{"HL_DISABLE_AUTO_UPDATE", std::nullopt}}};
    test::LogCapture log;
    FakeToolkit toolkit;
    DeafPageHandler pages;
    // The platform has to equal the default of manifest(), or no release would offer a download.
    AppConfig config{.version = "1.0.0", .updater = {"https://a.example/latest.json", kPublicKey, "here"}};
    std::vector<std::string> installed;
    // Read when the installer runs, so a test may change it after the updater has been built.
    Result<InstallerState> installer_outcome = InstallerState::Finished;
    // Declared last, because it keeps references to the toolkit, the pages and the configuration
    // above, which have to exist before it and outlive it.
    Updater updater{toolkit, pages, config, [this](std::string_view installer) {
                        installed.emplace_back(installer);
                        return installer_outcome;
                    }};
};

TEST_F(UpdaterTest, AsksNobodyWhenSwitchedOffOrNotSetUpSafely) {
    {
        // Ends with this block: the cases below have to get past the switch to reach the check of
        // the settings.
        const test::ScopedEnvironment disabled(test::EnvironmentChanges{{"HL_DISABLE_AUTO_UPDATE", "Yes"}});
        updater.check_for_updates(true);
        EXPECT_THAT(log.lines(),
                    ElementsAre("INFO hl_desktop_lib: Update check disabled via HL_DISABLE_AUTO_UPDATE"));
    }
    // In turn: no endpoint, no key, a key that does not parse, and plain http to another machine.
    for (const UpdaterSettings& settings : {UpdaterSettings{"", kPublicKey},
                                            {"https://a.example/", ""},
                                            {"https://a.example/", "AAAA"},
                                            {"http://a.example/", kPublicKey}}) {
        // The updater holds the configuration by reference, so it sees the new settings at its
        // next check.
        config.updater = settings;
        updater.check_for_updates(true);
    }
    EXPECT_EQ(log.count("WARN hl_desktop_lib: Failed to get updater: "), 4U);
    EXPECT_THAT(toolkit.fetches, IsEmpty());
}

TEST_F(UpdaterTest, LeavesTheUserAloneWithoutANewerRelease) {
    // "1.0.0+2" equals the running 1.0.0, as build metadata does not count. The two "elsewhere"
    // cases show that the version is compared first: a missing platform is an error only if the
    // release is newer.
    const std::tuple<Result<int>, std::string, const char*> cases[] = {
        {204, "", "App is up to date."},
        {200, manifest("1.0.0+2"), "App is up to date."},
        {200, manifest("0.9.0", "elsewhere"), "App is up to date."},
        {200, manifest("2.0.0", "elsewhere"),
         "Failed to check for updates: the release has no download for here"},
        {200, manifest("two"), R"(Failed to check for updates: "two" is not a version)"},
        {200, "<html>", "Failed to check for updates: the release manifest is malformed"},
        {500, "", "Failed to check for updates: Manifest request failed with status: 500"},
        {fail("offline"), "", "Failed to check for updates: offline"},
    };
    for (const auto& [status, body, line] : cases) {
        updater.check_for_updates(true);
        answer(status, body);
        EXPECT_THAT(log.lines().back(), HasSubstr(line));
    }
    EXPECT_TRUE(toolkit.notifications.empty() && toolkit.dialogs.empty() && toolkit.windows.empty());
}

TEST_F(UpdaterTest, AnnouncesDownloadsAndInstallsByItself) {
    start_download();
    // The manifest says "v1.1.0" and the text has a single "v", so the prefix was dropped on
    // reading.
    EXPECT_THAT(
        toolkit.notifications,
        ElementsAre(
            "Horalog Update: Downloading update v1.1.0… You will be asked to restart when it is ready."));
    EXPECT_EQ(toolkit.fetches.back().url, "https://a.example/i");
    answer(200, kInstaller);

    EXPECT_THAT(installed, ElementsAre(kInstaller));
    // The installer is 13 bytes long, hence 13 of 13. The order of the scripts matters: installing
    // is shown before the work starts, and ready after it.
    EXPECT_THAT(
        window().scripts,
        ElementsAre(R"(window.__hlUpdate && window.__hlUpdate.setVersion("1.1.0");)",
                    R"(window.__hlUpdate && window.__hlUpdate.setStatus("Starting download…", null);)",
                    "window.__hlUpdate && window.__hlUpdate.setProgress(100, 13, 13);",
                    "window.__hlUpdate && window.__hlUpdate.setInstalling();",
                    "window.__hlUpdate && window.__hlUpdate.setReady();"));
    EXPECT_EQ(log.count("Update progress: 13/13 bytes (100%)"), 1U);
    // Even without questions before the download, the restart is left to the user.
    EXPECT_TRUE(toolkit.dialogs.empty() && !toolkit.ending);
}

TEST_F(UpdaterTest, DownloadsOnlyWithConsentWhenToldToAsk) {
    updater.check_for_updates(false);
    answer(200, manifest("1.1.0"));
    const Dialog& dialog = toolkit.dialogs.at(0);
    EXPECT_EQ(dialog.message,
              "Version 1.1.0 is available.\n\nDownload and install this update?\n\nRelease notes:\n"
              "No release notes available.");
    // The same dialog is answered twice, to compare both answers in one run. The one request after
    // the refusal is the manifest's.
    dialog.on_answer(false);
    EXPECT_EQ(toolkit.fetches.size(), 1U);
    dialog.on_answer(true);
    EXPECT_EQ(toolkit.fetches.size(), 2U);
    EXPECT_THAT(toolkit.notifications, IsEmpty());
}

TEST_F(UpdaterTest, RunsNothingThatIsNotSigned) {
    start_download();
    // The signature is genuine but belongs to other bytes, so the error reaches the window and the
    // installer function is never called.
    answer(200, "another installer");
    EXPECT_THAT(installed, IsEmpty());
    EXPECT_THAT(window().scripts.back(),
                HasSubstr(R"(setError("Update failed: the signature does not match the download"))"));
}

TEST_F(UpdaterTest, LeavesByTheOrderlyWayForAnInstallerThatNeedsItGone) {
    installer_outcome = InstallerState::Started;
    start_download();
    answer(200, kInstaller);
    // An ending without the restart flag.
    EXPECT_EQ(toolkit.ending, Ending{});
}

TEST_F(UpdaterTest, OffersTheRestartInADialogOnceTheWindowIsClosed) {
    start_download();
    // With the window gone, finish() cannot show the result there and has to fall back on the
    // dialog.
    window().close();
    answer(200, kInstaller);
    const Dialog& dialog = toolkit.dialogs.at(0);
    EXPECT_EQ(dialog.title, "Update Ready");
    dialog.on_answer(false);
    EXPECT_FALSE(toolkit.ending);
    dialog.on_answer(true);
    EXPECT_EQ(toolkit.ending, (Ending{.restart = true}));
}

TEST_F(UpdaterTest, GoesOnWithoutNotificationsAndWindows) {
    // Makes the fake refuse notifications and windows. The download request still goes out, and
    // its failure is reported in a dialog for want of a window.
    toolkit.outcome = fail("no desktop");
    start_download();
    answer(404);
    EXPECT_EQ(toolkit.dialogs.at(0).message,
              "Failed to install update:\n\nDownload request failed with status: 404");
}

}  // namespace
}  // namespace hl::desktop
