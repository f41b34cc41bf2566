#include "hl-desktop/shell/mini_mode.h"

#include <cstdlib>

#include "hl-base/text.h"
#include "hl-desktop/dirs.h"
#include "hl-desktop/settings.h"
#include "hl-desktop/shell/windows/start_refusal.h"
#include "hl-platform/console.h"
#include "hl-platform/path.h"

namespace hl::desktop {
namespace {

constexpr log::Target kLog{"hl_desktop_lib::mini"};
constexpr std::string_view kModulePrefix = "module:";

}  // namespace

Result<MiniPreparation, PreparationError> prepare_mini_mode(const CliArgs& args) {
    auto loaded_or_not = load_config_or_say_why();
    if (!loaded_or_not) {
        return fail(
            PreparationError{std::move(loaded_or_not.error()), PreparationError::Kind::Configuration});
    }
    auto server = prepare_server(loaded_or_not->config, args);
    return mini_preparation(std::move(*loaded_or_not), std::move(server));
}

Result<MiniPreparation, PreparationError> mini_preparation(LoadedConfig loaded,
                                                           Result<PreparedServer, PreparationError> server) {
    if (server) return MiniPreparation{std::move(loaded), std::move(*server)};
    kLog.error("{}", server.error().message);
    platform::print_error_line("{}", server.error().message);
    return fail(std::move(server.error()));
}

MiniMode::MiniMode(Toolkit& toolkit, const CliArgs& args, const AppConfig& config,
                   MiniPreparation preparation)
    : toolkit_(toolkit),
      config_(config),
      dashboard_url_(preparation.server.dashboard_url),
      supporter_(read_supporter_setting(preparation.server.datastore)),
      tray_(toolkit, args.profile, std::bind_front(&MiniMode::build_mini_menu, this),
            std::bind_front(&MiniMode::on_menu_click, this)),
      services_(
          std::move(preparation.server), preparation.loaded.config, *this,
          [this](const Result<>& outcome) { toolkit_.post([this, outcome] { on_server_end(outcome); }); }) {
    // The query holds the API key.
    kLog.info("Running hl-desktop mini mode at {}", dashboard_url_.substr(0, dashboard_url_.find('?')));
    if (preparation.loaded.first_run) {
        show_mini_notification("Hl-Desktop",
                               "Welcome to Hl-Desktop! Use the tray icon to open the dashboard.");
    }
}

std::vector<MenuItem> MiniMode::build_mini_menu(const std::optional<ModuleStates>& states) const {
    using Kind = MenuItem::Kind;
    std::vector<MenuItem> menu{
        {Kind::Item, "open", "Open Dashboard"},
        {Kind::Separator},
        {.kind = Kind::Submenu,
         .id = "modules",
         .text = "Modules",
         .children = module_menu_items(states ? states->run_states : RunStates{}, kModulePrefix)},
        {Kind::Separator},
        {Kind::Item, "config_folder", "Open config folder"},
        {Kind::Item, "log_folder", "Open log folder"},
        {Kind::Separator},
    };
    if (!supporter_) menu.push_back({Kind::Item, "support", "Support Horalog"});
    menu.push_back({Kind::Item, "quit", "Quit Horalog"});
    return menu;
}

void MiniMode::on_menu_click(std::string_view id) {
    if (id == "open") {
        const auto opened = toolkit_.open_url(dashboard_url_);
        if (!opened) kLog.warn("Failed to open dashboard: {}", opened.error());
    } else if (id == "quit") {
        toolkit_.leave({});
    } else if (id == "support") {
        const auto opened = toolkit_.open_url(config_.support_url);
        if (!opened) kLog.warn("Failed to open {}: {}", config_.support_url, opened.error());
    } else if (id == "log_folder") {
        open_mini_path(log_file_path().parent_path());
    } else if (id == "config_folder") {
        open_mini_path(config_path().parent_path());
    } else if (consume_prefix(id, kModulePrefix)) {
        services_.modules().toggle_module_from_tray(std::string(id));
    }
}

void MiniMode::on_server_end(const Result<>& outcome) {
    if (outcome) {
        kLog.info("Server shut down, exiting");
    } else {
        kLog.error("Server exited with error: {}", outcome.error());
        show_mini_notification("Horalog Error", fmt::format("Server failed: {}", outcome.error()));
    }
    toolkit_.leave({.exit_code = outcome ? EXIT_SUCCESS : EXIT_FAILURE});
}

void MiniMode::open_mini_path(const std::filesystem::path& folder) {
    const auto opened = toolkit_.open_path(folder);
    if (!opened) kLog.warn("Failed to open path {}: {}", folder, opened.error());
}

void MiniMode::show_mini_notification(const std::string& title, const std::string& body) {
    const auto shown = toolkit_.show_notification(title, body);
    if (!shown) kLog.warn("Failed to show notification: {}", shown.error());
}

void MiniMode::show_module_states(const ModuleStates& states) {
    toolkit_.post([this, states] { tray_.show_module_states(states); });
}

void MiniMode::show_notification(const std::string& title, const std::string& message) {
    toolkit_.post([this, title, message] { show_mini_notification(title, message); });
}

}  // namespace hl::desktop
