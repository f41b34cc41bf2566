/*
 * Takes an update from the check to the restart as a chain of callbacks. The settings are checked,
 * the manifest is fetched, and a newer release is downloaded at once or after the user agrees. The
 * installer is then verified and run in the background, and finish() receives every outcome from
 * the download on. The steps share `update_`, `key_` and the buffer `received_`, which holds first
 * the manifest and then the installer, so one check has to be over before the next begins.
 */
#include "hl-desktop/shell/update/updater.h"

#include <utility>

#include "hl-desktop/logging.h"
#include "hl-desktop/settings.h"
#include "hl-desktop/shell/windows/update_progress_window.h"
#include "hl-transform/url.h"

namespace hl::desktop {
namespace {

constexpr const log::Target& kLog = kDesktopLog;
// Lies within the range that expect_success() accepts, but brings no body to parse, so
// read_manifest() handles it before parsing.
constexpr int kNoContent = 204;

Result<> expect_success(const Result<int>& status, std::string_view request) {
    // A request that got no answer has no status to look at, so its error is passed on before the
    // value is read.
    HL_TRY(status);
    if (*status < 200 || *status > 299) return fail("{} request failed with status: {}", request, *status);
    return {};
}

// The manifest is not signed: whoever could change it on the way could offer an old installer as a new one.
Result<MinisignKey> check_settings(const UpdaterSettings& settings) {
    if (settings.endpoint.empty() || settings.pubkey.empty()) {
        return fail("this build has no update endpoint or no public key");
    }
    const auto url = transform::parse_url(settings.endpoint);
    if (!url) return fail("the update endpoint is not an address: {}", url.error());
    // Plain http is accepted for the local machine alone, where nothing crosses a network. The
    // host is compared as text, so "localhost" is refused.
    if (url->scheme != "https" && !(url->scheme == "http" && url->host == "127.0.0.1")) {
        return fail("the update endpoint must use https");
    }
    return MinisignKey::parse(settings.pubkey);
}

}  // namespace

void Updater::check_for_updates(bool auto_download) {
    if (auto_update_disabled()) return kLog.info("Update check disabled via HL_DISABLE_AUTO_UPDATE");
    kLog.info("Checking for updates...");
    kLog.info("Autoupdate configuration: auto_download = {}", auto_download);
    auto key = check_settings(config_.updater);
    if (!key) return kLog.warn("Failed to get updater: {}", key.error());
    // Kept for install(), so that a bad key ends the check before anything is requested.
    key_ = std::move(*key);

    const auto on_end = [this, auto_download](const Result<int>& status) {
        auto update = read_manifest(status);
        if (!update) return kLog.warn("Failed to check for updates: {}", update.error());
        if (!*update) return kLog.info("App is up to date.");
        // Has to be set before either branch, as the messages, the download and the signature
        // check all read it.
        update_ = std::move(**update);
        auto_download ? announce_and_download() : ask_and_download();
    };
    fetch({.url = config_.updater.endpoint,
           .accept = "application/json",
           .on_piece = [this](std::string_view piece, auto) { received_ += piece; },
           .on_end = on_end});
}

void Updater::fetch(Fetch request) {
    request.user_agent = fmt::format("{}-updater/{}", config_.product_name, config_.version);
    toolkit_.fetch(std::move(request));
}

Result<std::optional<Update>> Updater::read_manifest(const Result<int>& status) {
    HL_TRY(expect_success(status, "Manifest"));
    if (*status == kNoContent) return std::nullopt;
    // Emptying the buffer here is what lets download() append the installer to it without the
    // manifest in front.
    return find_update(std::exchange(received_, {}), config_.version, config_.updater.platform);
}

void Updater::announce_and_download() {
    kLog.info("Update available: {}. Downloading and installing automatically...", update_.version);
    kLog.info("Sending update notification for v{}...", update_.version);
    // A failed notification is logged and no more: the download does not depend on it.
    const auto shown = toolkit_.show_notification(
        "Horalog Update",
        fmt::format("Downloading update v{}… You will be asked to restart when it is ready.",
                    update_.version));
    if (shown) {
        kLog.info("Update notification sent.");
    } else {
        kLog.warn("Failed to send update notification: {}", shown.error());
    }
    download();
}

void Updater::ask_and_download() {
    kLog.info("Update available: {}. Prompting user via dialog...", update_.version);
    // Runs when the user answers, long after this method has returned, and so reads the version
    // from `update_`.
    const auto on_answer = [this](bool approved) {
        if (!approved) return kLog.info("User declined download of update v{}.", update_.version);
        kLog.info("User approved download of update v{}. Starting download...", update_.version);
        download();
    };
    toolkit_.show_dialog({
        .title = "Update Available",
        .message =
            fmt::format("Version {} is available.\n\nDownload and install this update?\n\nRelease notes:\n{}",
                        update_.version, update_.notes.value_or("No release notes available.")),
        .accept_label = "Download",
        .reject_label = "Not Now",
        .on_answer = on_answer,
    });
}

void Updater::download() {
    show_update_progress_window(toolkit_, pages_, update_.version);
    const auto on_piece = [this](std::string_view piece, std::optional<std::uint64_t> total) {
        received_ += piece;
        show_progress(piece.size(), total);
    };
    const auto on_end = [this](const Result<int>& status) {
        const auto complete = expect_success(status, "Download");
        if (complete) return install();
        // Swapping with an empty string gives the memory back, which clear() need not do. A broken
        // download may be large.
        std::string().swap(received_);
        finish(fail(complete.error()));
    };
    fetch({.url = update_.url, .accept = "application/octet-stream", .on_piece = on_piece, .on_end = on_end});
}

void Updater::show_progress(std::size_t length, std::optional<std::uint64_t> total) {
    const DownloadProgress::Step step = progress_.advance(length, total);
    const std::uint64_t downloaded = progress_.downloaded();
    // `*total` is read without a check, so a decile may be reported only when the total is known.
    if (step.decile_to_log)
        kLog.info("Update progress: {}/{} bytes ({}%)", downloaded, *total, *step.decile_to_log);
    if (step.percent_to_show) set_update_progress(toolkit_, *step.percent_to_show, downloaded, total);
    if (step.show_byte_count) set_update_status(toolkit_, fmt::format("Downloading… {} bytes", downloaded));
}

void Updater::install() {
    kLog.info("Update download finished. Installing update v{}...", update_.version);
    set_update_installing(toolkit_);
    // The job owns copies of the key, the signature and the install function, and takes the
    // installer out of `received_`. It therefore touches no member while it runs beside the user
    // interface. The outcome comes back as a task, and that task calls finish().
    toolkit_.run_in_background([this, key = *key_, signature = update_.signature, run = install_,
                                installer = std::exchange(received_, {})]() -> Toolkit::Task {
        // The order is the guarantee: and_then() skips the installer when verification fails, and
        // the verification error becomes the outcome.
        const auto outcome = key.verify(installer, signature).and_then([&] { return run(installer); });
        return [this, outcome] { finish(outcome); };
    });
}

void Updater::finish(const Result<platform::InstallerState>& outcome) {
    if (!outcome) {
        kLog.warn("Failed to install update: {}", outcome.error());
        // The setter tells whether the progress window took the message. If the user has closed
        // it, the error goes to a dialog instead.
        if (set_update_error(toolkit_, fmt::format("Update failed: {}", outcome.error()))) return;
        return toolkit_.show_dialog({Dialog::Kind::Error, "Update Failed",
                                     fmt::format("Failed to install update:\n\n{}", outcome.error())});
    }
    // The installer is still running and needs this program gone, so it leaves without asking for
    // a restart. Otherwise the installation is complete and the user chooses when to restart.
    if (*outcome == platform::InstallerState::Started) return toolkit_.leave({});

    kLog.info("Update v{} installed. Waiting for user to restart.", update_.version);
    if (set_update_ready(toolkit_)) return;
    toolkit_.show_dialog({
        .title = "Update Ready",
        .message = fmt::format("Update v{} has been installed.\n\nRestart Horalog now to apply it?",
                               update_.version),
        .on_answer = [this](bool confirmed) { on_restart_dialog_answer(confirmed); },
    });
}

void Updater::on_restart_dialog_answer(bool confirmed) {
    if (!confirmed) return kLog.info("User deferred restart after update install.");
    kLog.info("User confirmed restart after update install.");
    toolkit_.leave({.restart = true});
}

}  // namespace hl::desktop
