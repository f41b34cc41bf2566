#include "hl-desktop/run_app.h"

#include <cstdlib>
#include <stop_token>

#include "hl-desktop/dirs.h"
#include "hl-desktop/logging.h"
#include "hl-desktop/modules.h"
#include "hl-desktop/server_preparation.h"
#include "hl-desktop/server_task.h"
#include "hl-platform/console.h"
#include "hl-platform/environment.h"
#include "hl-platform/stop_request.h"
#include "hl-program/fatal.h"
#include "hl-program/log_files.h"
#include "hl-server/version.h"

namespace hl::desktop {
namespace {

using platform::print_error_line;

// A program that cannot log is still worth running.
void start_logging(bool verbose) {
    const std::filesystem::path file = log_file_path();
    if (const auto rotated = program::rotate_log_file(file); !rotated) {
        print_error_line("Failed to rotate log: {}", rotated.error());
    }
    if (verbose) platform::set_env(kDebugVariable, "1");
    if (const auto started = init_logging(file); !started) {
        print_error_line("Failed to initialize logging: {}", started.error());
    }
    // Started at login there is no console, and the log is all that is left to look at.
    program::set_fatal_reporter(
        [](std::string_view heading, std::string_view message, const std::source_location&) {
            kDesktopLog.error("{}", log::Lines{message});
            print_error_line("{}{}", heading, log::Lines{message});
        });
}

// A daemon started by hand would otherwise seem to hang.
void say_waiting(const std::filesystem::path& database) {
    print_error_line("{}", waiting_for_other_program(database));
}

Result<> serve(PreparedDaemon& prepared, const UserConfig& user_config,
               const std::stop_token& stop_requested) {
    const std::uint16_t port = prepared.server.config.port;
    kDesktopLog.info("Starting hl-desktop in daemon mode on port {}", port);
    ServerTask server(std::move(prepared.server.state), prepared.server.config, stop_requested);
    DaemonFrontEnd front_end;
    const auto manager = start_manager(user_config, port, prepared.server.datastore,
                                       prepared.switches.notify_enabled, front_end);

    const Result<> outcome = server.wait();
    if (outcome) {
        kDesktopLog.info("Server shutdown cleanly");
    } else {
        kDesktopLog.error("Server exited with error: {}", outcome.error());
        print_error_line("Error: {}", outcome.error());
    }
    kDesktopLog.info("Server stopped, shutting down modules");
    manager->stop_all_modules();
    return outcome;
}

int run_daemon(const CliArgs& args) {
    // Heard from the start, since the preparation waits for the store as long as a program other than a
    // server holds it.
    std::stop_source stop;
    auto listener = platform::StopListener::start([&stop] { stop.request_stop(); });
    if (!listener) {
        print_error_line("Error: {}", listener.error());
        return EXIT_FAILURE;
    }
    const UserConfig user_config = load_config().config;
    auto prepared = prepare_daemon(user_config, args, {stop.get_token(), say_waiting});
    if (!prepared) {
        kDesktopLog.error("{}", prepared.error().message);
        print_error_line("{}", prepared.error().message);
        return EXIT_FAILURE;
    }
    const Result<> outcome =
        stop.stop_requested() ? Result<>() : serve(*prepared, user_config, stop.get_token());
    const DatastoreShutdown shutdown =
        shutdown_datastore(prepared->server.datastore, std::move(prepared->server.database_lock));
    if (!shutdown.clean()) print_shutdown_failure(shutdown.outcome.error());
    return outcome && shutdown.clean() ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int run_app(const CliArgs& args, const GraphicalModes& graphical_modes) {
    if (!args.daemon && !graphical_modes) {
        print_error_line(
            "error: this build of hl-desktop has no windows and no tray; it runs only with --daemon");
        return program::kUsageExitCode;
    }
    platform::set_env(program::kProfileVariable, args.profile);
    server::override_version("v" HL_VERSION);
    start_logging(args.verbose);
    return args.daemon ? run_daemon(args) : graphical_modes(args);
}

}  // namespace hl::desktop
