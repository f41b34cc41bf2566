#include "hl-desktop/ui/run_gui.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdlib>

#include "hl-desktop/logging.h"
#include "hl-desktop/shell/background_preparation.h"
#include "hl-desktop/shell/mini_mode.h"
#include "hl-desktop/shell/window_mode.h"
#include "hl-desktop/shell/windows/start_refusal.h"
#include "hl-desktop/ui/file_watch.h"
#include "hl-desktop/ui/qt_toolkit.h"
#include "hl-desktop/ui/single_instance.h"
#include "hl-platform/stop_request.h"
#include "hl-program/fatal.h"

namespace hl::desktop {
namespace {

using MiniOutcome = Result<MiniPreparation, PreparationError>;

// The server is prepared beside the event loop, which is there to say why while it waits for another
// program that holds the database.
int run_mini(const CliArgs& args, const AppConfig& config) {
    auto loaded = load_config_or_say_why();
    std::optional<BackgroundPreparation> preparation;
    std::optional<MiniOutcome> outcome;
    if (!loaded) {
        outcome = fail(PreparationError{std::move(loaded.error()), PreparationError::Kind::Configuration});
    } else if (auto prepared = preparation.emplace(loaded->config, args).outcome_unless_waiting()) {
        outcome = mini_preparation(*loaded, std::move(*prepared));
    }
    // Only a refusal is worth a display: the others are on standard error.
    if (outcome && !*outcome && outcome->error().kind == PreparationError::Kind::Other) return EXIT_FAILURE;

    // Mini mode shows its pages in the user's browser.
    QtToolkit toolkit(config, QtToolkit::WebPages::Never);
    std::optional<MiniMode> mode;
    std::optional<platform::StopListener> stop;  // only while there is no server
    const auto start = [&](MiniOutcome started) {
        if (started) {
            stop.reset();  // the server has its own
            mode.emplace(toolkit, args, config, std::move(*started));
            return;
        }
        const bool is_fatal = started.error().kind == PreparationError::Kind::Configuration;
        show_start_refusal(toolkit, std::move(started.error().message),
                           is_fatal ? program::kFatalExitCode : EXIT_FAILURE);
    };
    if (outcome) {
        start(std::move(*outcome));
    } else {
        if (auto listener = platform::StopListener::start([&] { toolkit.post([&] { toolkit.leave({}); }); }))
            stop.emplace(std::move(*listener));
        show_waiting(toolkit, preparation->waiting_for(),
                     name_with_profile(config.product_name, args.profile));
        preparation->when_done(toolkit, [&](BackgroundPreparation::Outcome prepared) {
            start(mini_preparation(*loaded, std::move(prepared)));
        });
    }
    bool datastore_closed = true;
    const int exit_code = toolkit
                              .run([&] {
                                  if (mode) datastore_closed = mode->stop_services();
                                  mode.reset();
                              })
                              .exit_code;
    preparation.reset();  // before the toolkit, to which it may still post
    return datastore_closed ? exit_code : EXIT_FAILURE;
}

struct WindowsEnding {
    Ending ending;
    bool datastore_closed = true;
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
    bool datastore_closed = true;
    const Ending ending = toolkit.run([&] {
        instance.stop_listening();
        watch.reset();
        datastore_closed = mode->stop_services();
        mode.reset();
    });
    return {ending, datastore_closed};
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
    const auto [ending, datastore_closed] = run_only_instance(toolkit, args, context);
    if (!ending.restart) return datastore_closed ? ending.exit_code : EXIT_FAILURE;
    // The datastore may still be writing: the next server must not open it meanwhile.
    if (!datastore_closed) {
        kDesktopLog.error("Not restarting {}: the database has not closed", program.toStdString());
        return EXIT_FAILURE;
    }

    // By now the port, the database, the web profile and the claim to be the only instance are all free.
    if (QProcess::startDetached(program, arguments_for(args))) return EXIT_SUCCESS;
    kDesktopLog.error("Failed to restart {}", program.toStdString());
    return EXIT_FAILURE;
}

}  // namespace

int run_gui(const CliArgs& args) {
    return run_gui_with(args, build_app_context());
}

int run_gui_with(const CliArgs& args, const AppContext& context) {
    return args.mini ? run_mini(args, context.config) : run_windows(args, context);
}

}  // namespace hl::desktop
