// The default way to run: the dashboard in a window, a tray icon, the login entry and the updater.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hl-desktop/cli_args.h"
#include "hl-desktop/manager/front_end.h"
#include "hl-desktop/shell/autostart/autostart.h"
#include "hl-desktop/shell/background_preparation.h"
#include "hl-desktop/shell/context/app_context.h"
#include "hl-desktop/shell/lock_file.h"
#include "hl-desktop/shell/preparation_stop.h"
#include "hl-desktop/shell/services.h"
#include "hl-desktop/shell/tray.h"
#include "hl-desktop/shell/update/updater.h"
#include "hl-desktop/shell/windows/page_requests.h"

namespace hl::desktop {

// Lives on the user-interface thread until the event loop has ended. Its destructor stops the modules and the
// server and closes the datastore.
class WindowMode final : private FrontEnd {
public:
    // Starts everything. When the server cannot be prepared the user is told why, and nothing else starts;
    // when another server holds the database or it cannot be opened, the mode ends with 1 once the user has
    // read that.
    WindowMode(Toolkit& toolkit, const CliArgs& args, const AppContext& context,
               platform::LoginEntries& login_entries, LoadedConfig loaded);

    // The file to watch; none when there is no dashboard to bring forward.
    [[nodiscard]] std::optional<std::filesystem::path> lock_file_to_watch() const;
    void on_lock_folder_change();

    void on_second_instance();

    // `Services::stop`; a clean one when there are none.
    [[nodiscard]] DatastoreShutdown stop_services();

private:
    void setup_app(const CliArgs& args);
    void start_serving(const CliArgs& args, BackgroundPreparation::Outcome prepared);
    void stay_without_server(const PreparationError& reason);
    void on_server_end(const Result<>& outcome);
    void show_first_run_welcome();
    // The window is made when it is first wanted: on most days it never is.
    void show_dashboard(void (Window::*show)());

    [[nodiscard]] std::vector<MenuItem> tray_menu(const std::optional<ModuleStates>& states);
    void on_tray_menu_event(const std::string& id);
    void toggle_autostart_from_tray();
    void reveal_folder_of(const std::filesystem::path& file, std::string_view what);

    void show_module_states(const ModuleStates& states) override;
    void show_module_alert(const std::string& name, const std::string& message) override;
    void show_module_recovery(const std::string& name) override;
    void show_notification(const std::string& title, const std::string& message) override;

    Toolkit& toolkit_;
    const AppContext& context_;
    const LoadedConfig loaded_;
    Autostart autostart_;
    PageRequests pages_;
    Updater updater_;
    LockFile lock_file_;
    WindowSettings dashboard_;
    bool supporter_ = false;
    bool waiting_ = false;  // for another program that holds the database; the dashboard comes after
    std::optional<Tray> tray_;
    std::optional<BackgroundPreparation> preparation_;
    // Only without a server, which has its own. It calls on the preparation, so it ends first.
    std::optional<PreparationStop> stop_;
    std::optional<Services> services_;  // last, so that it is the first to end
};

}  // namespace hl::desktop
