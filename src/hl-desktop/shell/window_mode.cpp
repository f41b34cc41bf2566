/*
 * Runs the program with a tray icon and windows around the server. The constructor starts a
 * preparation, and once that is done start_serving() creates the services, the tray and perhaps
 * the dashboard, and then checks for updates. If the preparation fails, the program shows the
 * reason and has neither services nor tray. Reports from the services are posted to the toolkit,
 * so that tray and windows are touched from its tasks. A second instance leaves a signal by the
 * lock file, and the running one answers by bringing its dashboard forward.
 */
#include "hl-desktop/shell/window_mode.h"

#include <cstdlib>

#include "hl-desktop/dirs.h"
#include "hl-desktop/logging.h"
#include "hl-desktop/settings.h"
#include "hl-desktop/shell/context/window_names.h"
#include "hl-desktop/shell/windows/module_alert_window.h"
#include "hl-desktop/shell/windows/start_refusal.h"
#include "hl-platform/console.h"
#include "hl-platform/path.h"
#include "hl-platform/process.h"
#include "hl-server/version.h"

namespace hl::desktop {
namespace {

constexpr const log::Target& kLog = kDesktopLog;

}  // namespace

// `autostart_` reads the configuration inside `loaded_`, so `loaded_` has to be initialised before
// it. The callback given to `pages_` uses `tray_`, which start_serving() creates later, so no page
// may call it earlier.
WindowMode::WindowMode(Toolkit& toolkit, const CliArgs& args, const AppContext& context,
                       platform::LoginEntries& login_entries, LoadedConfig loaded)
    : toolkit_(toolkit),
      context_(context),
      loaded_(std::move(loaded)),
      autostart_(login_entries,
                 {args.profile, platform::current_executable().value_or(std::filesystem::path()),
                  config_path(), loaded_.config}),
      pages_({toolkit, context.access, autostart_, [this] { tray_->refresh_checkmarks(); }}),
      updater_(toolkit, pages_, context.config),
      lock_file_(runtime_dir(), args.profile) {
    // Comes last because it may go straight on to start_serving(), which uses all the members
    // above.
    setup_app(args);
}

void WindowMode::setup_app(const CliArgs& args) {
    const UserConfig& config = loaded_.config;
    if (loaded_.malformed) {
        toolkit_.show_dialog({Dialog::Kind::Error, "Error", "Malformed config file. Using default config."});
    }
    autostart_.sync_autostart_at_startup(loaded_.first_run);

    preparation_.emplace(config, args);
    // Refers to the preparation, which therefore has to exist first.
    stop_.emplace(*preparation_, &toolkit_);
    // A preparation that need not wait goes on at once, and the user never sees the waiting
    // window.
    if (auto prepared = preparation_->outcome_unless_waiting())
        return start_serving(args, std::move(*prepared));
    // Until then there is no tray and no window, and a user would take the program for broken.
    waiting_ = true;
    show_waiting(toolkit_, preparation_->waiting_for(),
                 name_with_profile(context_.config.product_name, args.profile));
    // `args` is copied, since the callback runs after this method, and perhaps its caller's
    // reference, is gone.
    preparation_->when_done(toolkit_, [this, args](BackgroundPreparation::Outcome prepared) {
        start_serving(args, std::move(prepared));
    });
}

void WindowMode::start_serving(const CliArgs& args, BackgroundPreparation::Outcome prepared) {
    const UserConfig& config = loaded_.config;
    waiting_ = false;
    // Asked once and kept, because a stop can also meet a preparation that succeeded. That case
    // starts everything as usual and leaves at the end of this method.
    const bool stopped = preparation_->given_up();
    if (!prepared && stopped) {
        // As the daemon ends such a wait: nothing was written.
        kLog.error("{}", prepared.error().message);
        platform::print_error_line("{}", prepared.error().message);
        return toolkit_.leave({.exit_code = EXIT_FAILURE});
    }
    // Does not leave: the program stays so that the user can read the reason.
    if (!prepared) return stay_without_server(prepared.error());
    stop_.reset();
    // This and the dashboard's address have to be read before `prepared` is moved into the
    // services below.
    supporter_ = read_supporter_setting(prepared->datastore);
    dashboard_ = {.label = kMainWindow,
                  .role = WindowSettings::Role::Dashboard,
                  .address = prepared->dashboard_url,
                  .title = name_with_profile(context_.config.product_name, args.profile),
                  .width = 800,
                  .height = 600};
    // The end of the server is posted rather than handled in the callback. The services may also
    // report module states from now on, and the tasks that carry them use `tray_`, so they must
    // not run before it is created below.
    services_.emplace(
        std::move(*prepared), config, static_cast<FrontEnd&>(*this),
        [this](const Result<>& outcome) { toolkit_.post([this, outcome] { on_server_end(outcome); }); });
    tray_.emplace(toolkit_, args.profile, std::bind_front(&WindowMode::tray_menu, this),
                  std::bind_front(&WindowMode::on_tray_menu_event, this));

    // With autostart enabled and minimized, or with autostart off, the program shows just its tray
    // icon, except on the first run.
    if (config.autostart.enabled && !config.autostart.minimized) show_dashboard(&Window::show);
    if (loaded_.first_run) show_first_run_welcome();
    updater_.check_for_updates(config.updates.auto_download);
    // The stop came as the wait ended: it now stops the server in order.
    if (stopped) toolkit_.leave({});
}

void WindowMode::stay_without_server(const PreparationError& reason) {
    kLog.error("{}", reason.message);
    // A database that cannot be used gets its own refusal window; other reasons fit in a plain
    // error dialog.
    if (reason.kind == PreparationError::Kind::Database) return show_start_refusal(toolkit_, reason.message);
    toolkit_.show_dialog({Dialog::Kind::Error, "Error", reason.message});
}

DatastoreShutdown WindowMode::stop_services() {
    // Before the services exist there is nothing to stop, and the caller gets an empty result.
    return services_ ? services_->stop() : DatastoreShutdown();
}

void WindowMode::on_server_end(const Result<>& outcome) {
    if (outcome) {
        kLog.info("Server shut down, exiting");
    } else {
        kLog.error("Server exited with error: {}", outcome.error());
    }
    // Reached whether the server ended well or not: without it the program has no work left. The
    // exit code tells the two apart.
    toolkit_.leave({.exit_code = outcome ? EXIT_SUCCESS : EXIT_FAILURE});
}

void WindowMode::show_first_run_welcome() {
    const auto shown = toolkit_.show_notification(
        "Hl-Desktop", "Welcome to Hl-Desktop! Click on the tray icon to launch the dashboard");
    // The dashboard is the welcome that matters: a desktop without notifications still gets it.
    if (!shown) kLog.error("Failed to show first run notification: {}", shown.error());
    show_dashboard(&Window::show);
}

void WindowMode::show_dashboard(void (Window::*show)()) {
    // An open window is reused, so calling this twice, as a first run may do, does not give two
    // dashboards. `show` decides whether the window is merely shown or brought to the front.
    Window* const existing = toolkit_.find_window(kMainWindow);
    const auto window = existing ? existing : toolkit_.create_window(dashboard_, pages_);
    if (window) return std::invoke(show, *window);
    // Recording goes on: it matters more than the window.
    const std::string message = fmt::format("Failed to create main window: {}", window.error());
    kLog.error("{}", message);
    toolkit_.show_dialog({Dialog::Kind::Error, "Error", message});
}

std::optional<std::filesystem::path> WindowMode::lock_file_to_watch() const {
    // The file is also watched during the wait, before there are services. After a failed
    // preparation both conditions are false and the watch is given up.
    return services_ || waiting_ ? std::optional(lock_file_.path()) : std::nullopt;
}

void WindowMode::on_lock_folder_change() {
    // The services are tested first on purpose: a signal that arrives during the wait is not
    // taken, since there is no dashboard to show yet.
    if (services_ && lock_file_.take_signal()) show_dashboard(&Window::bring_forward);
}

void WindowMode::on_second_instance() {
    // Runs in the instance that was started second. If the signal cannot be given, the
    // notification still tells the user why nothing opened.
    if (const auto given = lock_file_.give_signal(); !given) kLog.warn("{}", given.error());
    kLog.info("Another instance is running, quitting!");
    const auto shown = toolkit_.show_notification(
        "Horalog is already running",
        fmt::format(
            "Horalog {} is already running.\n\nRunning from: {}\n\nThe instance you just started was closed. "
            "Quit the running one first if you meant to start the new version.",
            server::version_string(),
            platform::current_executable().map(platform::path_display).value_or("(unknown path)")));
    if (!shown) kLog.warn("Failed to show the already-running notification: {}", shown.error());
}

std::vector<MenuItem> WindowMode::tray_menu(const std::optional<ModuleStates>& states) {
    // Without known states the menu is first built as if there were no modules, and then cut down
    // below.
    auto menu = main_tray_menu(states.value_or(ModuleStates{}), autostart_.checkmark(), supporter_);
    if (!states) {
        // What stays works without the modules: opening the dashboard, the autostart switch and
        // quitting.
        std::erase_if(menu, [](const MenuItem& item) {
            return item.id != "open" && item.id != "autostart" && item.id != "quit";
        });
    }
    return menu;
}

void WindowMode::on_tray_menu_event(const std::string& id) {
    if (id == "open") {
        kLog.trace("system tray received a open click");
        show_dashboard(&Window::bring_forward);
    } else if (id == "quit") {
        kLog.trace("quit clicked!");
        toolkit_.leave({});
    } else if (id == "support") {
        const auto opened = toolkit_.open_url(context_.config.support_url);
        if (!opened) kLog.warn("Failed to open support page: {}", opened.error());
    } else if (id == "autostart") {
        toggle_autostart_from_tray();
    } else if (id == "log_folder") {
        reveal_folder_of(log_file_path(), "log");
    } else if (id == "config_folder") {
        reveal_folder_of(config_path(), "config");
    } else if (id == "notify_toggle") {
        // `services_` is used unchecked here and below. That holds because the tray, where these
        // ids come from, is created after the services.
        services_->modules().toggle_notifications();
    } else {
        // Any id not matched above is taken for a module's, so a new fixed menu entry needs its
        // own branch before this one.
        services_->modules().toggle_module_from_tray(id);
    }
}

void WindowMode::toggle_autostart_from_tray() {
    if (const auto toggled = autostart_.toggle_autostart(); !toggled) {
        // A dialog rather than a log line, because the user has just clicked and would otherwise
        // see nothing happen.
        toolkit_.show_dialog(
            {Dialog::Kind::Error, "Autostart",
             fmt::format("Could not change the start-at-login setting.\n\n{}", toggled.error())});
    }
}

void WindowMode::reveal_folder_of(const std::filesystem::path& file, std::string_view what) {
    const auto revealed = toolkit_.reveal_path(file.parent_path());
    if (!revealed) kLog.error("Failed to open {} folder: {}", what, revealed.error());
}

void WindowMode::show_module_states(const ModuleStates& states) {
    // The states are copied into the task, as the caller's reference may be gone by the time it
    // runs. The methods below copy their strings for the same reason.
    toolkit_.post([this, states] { tray_->show_module_states(states); });
}

void WindowMode::show_module_alert(const std::string& name, const std::string& message) {
    toolkit_.post([this, name, message] { show_module_alert_window(toolkit_, pages_, {name, message}); });
}

void WindowMode::show_module_recovery(const std::string& name) {
    toolkit_.post([this, name] {
        update_module_alert(toolkit_, {name, "Back up and running again.", true});
    });
}

void WindowMode::show_notification(const std::string& title, const std::string& message) {
    toolkit_.post([this, title, message] {
        // The outcome is known when the task runs, too late for the caller, so a failure ends in
        // the log. On success the log gets just the first line of the message.
        const auto shown = toolkit_.show_notification(title, message);
        if (!shown) return kManagerLog.error("Failed to send notification: {}", shown.error());
        kManagerLog.trace("Sent notification: title='{}', message preview='{}'", title, first_line(message));
    });
}

}  // namespace hl::desktop
