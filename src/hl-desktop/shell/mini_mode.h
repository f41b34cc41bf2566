// The light way to run: the server and the modules under a tray icon. The dashboard opens in the user's
// browser, and what window mode shows in windows comes as notifications.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hl-desktop/cli_args.h"
#include "hl-desktop/manager/front_end.h"
#include "hl-desktop/shell/context/app_context.h"
#include "hl-desktop/shell/services.h"
#include "hl-desktop/shell/tray.h"

namespace hl::desktop {

struct MiniPreparation {
    LoadedConfig loaded;
    PreparedServer server;
};

// Needs no display. A failure is then in the log and on standard error.
[[nodiscard]] Result<MiniPreparation, PreparationError> prepare_mini_mode(const CliArgs& args);

// The end of that, for a server that has been prepared apart (BackgroundPreparation).
[[nodiscard]] Result<MiniPreparation, PreparationError> mini_preparation(
    LoadedConfig loaded, Result<PreparedServer, PreparationError> server);

// Lives on the user-interface thread until the event loop has ended. Its destructor stops the modules and the
// server and closes the datastore.
class MiniMode final : private NotifyingFrontEnd {
public:
    MiniMode(Toolkit& toolkit, const CliArgs& args, const AppConfig& config, MiniPreparation preparation);

    // `Services::stop`.
    [[nodiscard]] const DatastoreShutdown& stop_services() { return services_.stop(); }

private:
    [[nodiscard]] std::vector<MenuItem> build_mini_menu(const std::optional<ModuleStates>& states) const;
    void on_menu_click(std::string_view id);
    void on_server_end(const Result<>& outcome);
    void open_mini_path(const std::filesystem::path& folder);
    void show_mini_notification(const std::string& title, const std::string& body);

    void show_module_states(const ModuleStates& states) override;
    void show_notification(const std::string& title, const std::string& message) override;

    Toolkit& toolkit_;
    const AppConfig& config_;
    const std::string dashboard_url_;
    const bool supporter_;
    Tray tray_;
    Services services_;  // last, so that it is the first to end
};

}  // namespace hl::desktop
