// One check for a newer release, and the road from there to the restart.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "hl-desktop/shell/context/app_context.h"
#include "hl-desktop/shell/update/download_progress.h"
#include "hl-desktop/shell/update/minisign.h"
#include "hl-desktop/shell/update/release_manifest.h"
#include "hl-desktop/shell/windows/toolkit.h"
#include "hl-platform/installer.h"

namespace hl::desktop {

class Updater {
public:
    // Is called off the user-interface thread, and only with what the release key has signed.
    using Install = std::function<Result<platform::InstallerState>(std::string_view installer)>;

    Updater(Toolkit& toolkit, PageHandler& pages, const AppConfig& config,
            Install install = platform::run_installer)
        : toolkit_(toolkit), pages_(pages), config_(config), install_(std::move(install)) {}

    // Returns at once. Without `auto_download` the user is asked before anything is downloaded.
    void check_for_updates(bool auto_download);

private:
    void fetch(Fetch request);
    [[nodiscard]] Result<std::optional<Update>> read_manifest(const Result<int>& status);
    void announce_and_download();
    void ask_and_download();
    void download();
    void show_progress(std::size_t length, std::optional<std::uint64_t> total);
    void install();
    void finish(const Result<platform::InstallerState>& outcome);
    void on_restart_dialog_answer(bool confirmed);

    Toolkit& toolkit_;
    PageHandler& pages_;
    const AppConfig& config_;
    Install install_;

    std::optional<MinisignKey> key_;
    Update update_;
    std::string received_;  // the manifest, and later the installer
    DownloadProgress progress_;
};

}  // namespace hl::desktop
