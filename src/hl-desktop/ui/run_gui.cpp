#include "hl-desktop/ui/run_gui.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdlib>

#include "hl-desktop/logging.h"
#include "hl-desktop/shell/background_preparation.h"
#include "hl-desktop/shell/mini_mode.h"
#include "hl-desktop/shell/preparation_stop.h"
#include "hl-desktop/shell/window_mode.h"
#include "hl-desktop/shell/windows/start_refusal.h"
#include "hl-desktop/ui/file_watch.h"
#include "hl-desktop/ui/qt_toolkit.h"
#include "hl-desktop/ui/single_instance.h"
#include "hl-program/fatal.h"

namespace hl::desktop {
namespace {

using MiniOutcome = Result<MiniPreparation, PreparationError>;

// The server is prepared beside the event loop, which is there to say why while it waits for another
// program that holds the database.
int run_mini(const CliArgs& args, const AppConfig& config) {
    auto loaded = load_config_or_say_why();
    std::optional<BackgroundPreparation> preparation;
    std::optional<QtToolkit> toolkit;
    std::optional<MiniMode> mode;
    // Only while there is no server, which has its own.
    std::optional<PreparationStop> stop;
    std::optional<MiniOutcome> outcome;
    if (!loaded) {
        outcome = fail(PreparationError{std::move(loaded.error()), PreparationError::Kind::Configuration});
    } else {
        preparation.emplace(loaded->config, args);
        stop.emplace(*preparation);
        if (auto prepared = preparation->outcome_unless_waiting())
            outcome = mini_preparation(*loaded, std::move(*prepared));
    }
    // Only a refusal is worth a display: the others are on standard error, a stop's among them.
    if (outcome && !*outcome && outcome->error().kind == PreparationError::Kind::Other) {
        stop.reset();
        return EXIT_FAILURE;
    }

    // Mini mode shows its pages in the user's browser.
    toolkit.emplace(config, QtToolkit::WebPages::Never);
    if (stop) stop->end_loop_of(*toolkit);
    const auto start = [&](MiniOutcome started) {
        const bool stopped = preparation && preparation->given_up();
        if (started) {
            stop.reset();  // the server has its own
            mode.emplace(*toolkit, args, config, std::move(*started));
            // The stop came as the wait ended: it now stops the server in order.
            if (stopped) toolkit->leave({});
            return;
        }
        // Already on standard error and in the log, as the daemon says it.
        if (stopped) return toolkit->leave({.exit_code = EXIT_FAILURE});
        const bool is_fatal = started.error().kind == PreparationError::Kind::Configuration;
        show_start_refusal(*toolkit, std::move(started.error().message),
                           is_fatal ? program::kFatalExitCode : EXIT_FAILURE);
    };
    if (outcome) {
        start(std::move(*outcome));
    } else {
        show_waiting(*toolkit, preparation->waiting_for(),
                     name_with_profile(config.product_name, args.profile));
        preparation->when_done(*toolkit, [&](BackgroundPreparation::Outcome prepared) {
            start(mini_preparation(*loaded, std::move(prepared)));
        });
    }
    DatastoreShutdown shutdown;
    const int exit_code = toolkit
                              ->run([&] {
                                  if (mode) shutdown = mode->stop_services();
                                  mode.reset();
                              })
                              .exit_code;
    stop.reset();
    preparation.reset();  // before the toolkit, to which it may still post
    return shutdown.clean() ? exit_code : EXIT_FAILURE;
}

struct WindowsEnding {
    Ending ending;
    DatastoreShutdown shutdown;
};

WindowsEnding run_only_instance(QtToolkit& toolkit, const CliArgs& args, const AppContext& context) {
    platform::LoginEntries login_entries;
    std::optional<WindowMode> mode;
    SingleInstance instance(context.config.identifier);
    if (!instance.claim([&] {
            if (mode) mode->on_second_instance();
        })) {
        return {};
    }

    auto loaded = load_config_or_say_why();
    if (!loaded) {
        show_start_refusal(toolkit, std::move(loaded.error()), program::kFatalExitCode);
        return {toolkit.run([] {})};
    }
    mode.emplace(toolkit, args, context, login_entries, std::move(*loaded));
    std::optional<FileWatch> watch;
    if (const auto file = mode->lock_file_to_watch())
        watch.emplace(*file, [&] { mode->on_lock_folder_change(); });
    DatastoreShutdown shutdown;
    const Ending ending = toolkit.run([&] {
        instance.stop_listening();
        watch.reset();
        shutdown = mode->stop_services();
        mode.reset();
    });
    return {ending, std::move(shutdown)};
}

// The arguments that lead to `args`, the profile spelt out.
QStringList arguments_for(const CliArgs& args) {
    QStringList arguments{"--profile", QString::fromStdString(args.profile)};
    if (args.port) arguments << "--port" << QString::number(*args.port);
    if (args.verbose) arguments << "--verbose";
    return arguments;
}

int run_windows(const CliArgs& args, const AppContext& context) {
    QtToolkit toolkit(context.config);
    // Asked for now: once an update has replaced the file, the system no longer names it.
    const QString program = QCoreApplication::applicationFilePath();
    const auto [ending, shutdown] = run_only_instance(toolkit, args, context);
    if (!ending.restart) return shutdown.clean() ? ending.exit_code : EXIT_FAILURE;
    // The datastore may still be writing: the next server must not open it meanwhile. One that has closed,
    // though it lost writes, is free for the next.
    if (!shutdown.closed) {
        kDesktopLog.error("Not restarting {}: the database has not closed", program.toStdString());
        return EXIT_FAILURE;
    }

    // By now the port, the database, the web profile and the claim to be the only instance are all free.
    if (QProcess::startDetached(program, arguments_for(args)))
        return shutdown.clean() ? EXIT_SUCCESS : EXIT_FAILURE;
    kDesktopLog.error("Failed to restart {}", program.toStdString());
    return EXIT_FAILURE;
}

}  // namespace

int run_gui(const CliArgs& args) {
    return run_gui_with(args, build_app_context());
}

int run_gui_with(const CliArgs& args, const AppContext& context) {
    stop_unless_there_is_a_display();
    return args.mini ? run_mini(args, context.config) : run_windows(args, context);
}

}  // namespace hl::desktop
