#include "hl-desktop/server_preparation.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "hl-base/percent.h"
#include "hl-datastore/orphaned_log.h"
#include "hl-desktop/logging.h"
#include "hl-desktop/settings.h"
#include "hl-platform/console.h"
#include "hl-platform/environment.h"
#include "hl-platform/file_system.h"
#include "hl-platform/socket.h"
#include "hl-server/device_id.h"
#include "hl-server/dirs.h"
#include "hl-server/history_recovery.h"
#include "hl-server/profile.h"

namespace hl::desktop {
namespace {

namespace fs = std::filesystem;

Result<> check_port_available(std::uint16_t port, const CliArgs& args) {
    const auto free = platform::is_port_free(port);
    if (!free) return fail("Failed to check port availability: {}", free.error());
    if (!*free) return fail("{} {} is already in use", args.daemon ? "Error: port" : "Port", port);
    return {};
}

Result<fs::path> check_database_path(std::optional<fs::path> path, const CliArgs& args) {
    if (!path) return fail(args.daemon ? "Error: failed to get db path" : "Failed to get db path");
    if (!platform::path_to_utf8(*path)) {
        return fail(args.daemon ? "Error: database path is not valid UTF-8"
                                : "Database path is not valid UTF-8");
    }
    return std::move(*path);
}

// Only the default profile inherits the older server's history.
void import_legacy_database(const fs::path& database, const CliArgs& args,
                            const datastore::DatastoreOptions& waits) {
    const bool exists = platform::path_exists(database);
    const bool pending = server::legacy_import_pending();
    if (args.profile != program::kDefaultProfile || (exists && !pending)) return;
    if (exists) {
        kDesktopLog.info(
            "Database was moved from the v0.14.0 location; running the import of the older server's database "
            "that "
            "v0.14.0 skipped (if one exists)");
    } else {
        kDesktopLog.info("Fresh database; looking for an older server's database to import");
    }

    auto options = waits;
    options.legacy_import = true;
    options.force_legacy_import = exists;
    const auto importer = datastore::DatastoreHandle::new_with_options(database, std::move(options));
    if (const auto buckets = importer.get_buckets()) {
        kDesktopLog.info("Database has {} buckets after the import check", buckets->size());
    } else {
        kDesktopLog.warn("Could not read buckets after import check: {}", buckets.error());
    }
    importer.close();
}

// None for the files that are built in.
Result<std::optional<fs::path>> find_webui_dir(const CliArgs& args) {
    auto folder = platform::get_env_path("HL_WEBUI_DIR");
    if (!folder) {
        kDesktopLog.info("Using bundled assets");
    } else if (platform::is_folder(*folder)) {
        kDesktopLog.info("Using webui path: {}", *folder);
    } else {
        return fail("Path set via {}HL_WEBUI_DIR does not exist", args.daemon ? "" : "env var ");
    }
    return folder;
}

void print_profile_banner(std::string_view profile, std::uint16_t port) {
    if (profile == program::kDefaultProfile) return;
    if (profile == program::kTestingProfile)
        return kDesktopLog.info("Running in testing mode (port {})", port);
    kDesktopLog.info("Running with profile '{}' (port {})", profile, port);
    if (port == program::kDefaultPort) {
        kDesktopLog.warn(
            "profile '{}' is using port {}; set `port` in its config or pass --port so it can run alongside "
            "the "
            "default instance",
            profile, port);
    }
}

bool has_api_key(const server::HLConfig& config) {
    return config.auth.api_key && !config.auth.api_key->empty();
}

PreparationError plain(std::string message) {
    return {std::move(message)};
}

PreparationError cannot_open(const fs::path& database, const std::string& reason) {
    return {.message = fmt::format("Error: database {} cannot be opened: {}", database, reason),
            .kind = PreparationError::Kind::Database};
}

auto lock_failure(const fs::path& database, const CliArgs& args) {
    return [&](const server::DatabaseLockError& error) -> PreparationError {
        if (error.reason) return cannot_open(database, *error.reason);
        const std::string_view prefix = args.daemon ? "Error: database" : "Database";
        if (error.holder == server::DatabaseHolder::Migration) {
            return {
                .message = fmt::format("{} {} is being moved by a folder migration; start again once it has "
                                       "finished",
                                       prefix, database),
                .kind = PreparationError::Kind::Database};
        }
        return {.message = fmt::format("{} {} is in use by another Horalog server", prefix, database),
                .kind = PreparationError::Kind::Database};
    };
}

// A second server on one database would wait for SQLite's locks, take them over in the end, and leave the
// first one's requests to time out while the watchers go on posting to it. Two on one file through two names
// would overwrite each other's write-ahead logs.
Result<server::DatabaseLock, PreparationError> lock_database(const fs::path& database, const CliArgs& args) {
    return server::DatabaseLock::take(database).map_error(lock_failure(database, args));
}

// The folder migration moves no database that a server holds, and then falls back on that folder, which the
// lock then refuses; but a server in the target folder must be found before. Its lock goes again at once,
// since the migration may move the file: the lock for good is taken where the database ends up.
Result<void, PreparationError> refuse_a_running_server(const CliArgs& args) {
    const auto target = server::database_target_path(args.profile);
    if (!target || !platform::is_file(*target)) return {};
    return lock_database(*target, args).map([](const server::DatabaseLock&) {});
}

std::string stopped_while_held(const fs::path& database) {
    return fmt::format("Error: stopped while waiting for database {}, which another program holds", database);
}

// Each datastore of the start tells of its wait, since the first one that waits may be the older database's
// import. The desktop's own log has it whatever the level of the datastore's.
datastore::DatastoreOptions waiting_as(const StoreWait& wait, const fs::path& database) {
    return {.give_up = wait.give_up,
            .on_lock_wait = [told = std::make_shared<std::once_flag>(), on_wait = wait.on_wait, database] {
                std::call_once(*told, [&] {
                    kDesktopLog.warn("{}", waiting_for_other_program(database));
                    if (on_wait) on_wait(database);
                });
            }};
}

// Nothing was written, so a stop loses nothing; and it is no fault of the database.
Result<datastore::DatastoreHandle, PreparationError> open_datastore(const fs::path& database,
                                                                    const StoreWait& wait) {
    auto datastore = datastore::DatastoreHandle::new_with_options(database, waiting_as(wait, database));
    if (auto opened = datastore.wait_until_open(); !opened) {
        if (wait.give_up.stop_requested()) return fail(plain(stopped_while_held(database)));
        return fail(cannot_open(database, opened.error()));
    }
    return datastore;
}

// What both forms settle before either opens the datastore.
struct ServerSite {
    server::HLConfig config;  // with the chosen port
    fs::path database;
    server::DatabaseLock database_lock;
};

Result<ServerSite, PreparationError> find_server_site(const UserConfig& user_config, const CliArgs& args,
                                                      const StoreWait& wait) {
    // The port comes first: whoever holds it may be an instance that is using these very folders.
    const std::uint16_t port = choose_port(user_config, args);
    HL_TRY(check_port_available(port, args).map_error(plain));

    // The lock comes before everything that writes into the data folder: the migration, the configuration's
    // first file, the history recovery and the import.
    server::set_profile(args.profile);
    HL_TRY(refuse_a_running_server(args));
    HL_TRY_ASSIGN(fs::path database,
                  check_database_path(server::database_file_path(args.profile), args).map_error(plain));
    HL_TRY_ASSIGN(server::DatabaseLock lock, lock_database(database, args));
    // Before the recovery, which may restore a database under that log, and the import, which may create one.
    HL_TRY(datastore::refuse_orphaned_log(database).map_error(
        [&](const std::string& reason) { return cannot_open(database, reason); }));
    server::HLConfig config = server::load_server_config(args.profile);
    config.port = port;
    server::recover_database_history(database, args.profile);
    import_legacy_database(database, args, waiting_as(wait, database));
    // The import or the recovery may have created the file since.
    HL_TRY(lock.lock_file_identity().map_error(lock_failure(database, args)));
    return ServerSite{std::move(config), std::move(database), std::move(lock)};
}

// A setting written by another program or an older version may hold rules that do not load, and the server
// then stores what they were meant to keep out. The user must hear of it without --verbose, and a server
// started at login has only its log.
void warn_of_unloaded_privacy_rules(const datastore::DatastoreHandle& datastore) {
    const auto fault = datastore.privacy_rules_fault();
    if (!fault || !*fault) return;
    const std::string warning = fmt::format("No privacy rules are in force: {}", **fault);
    kDesktopLog.warn("{}", warning);
    platform::print_error_line("Warning: {}", warning);
}

// A database that the datastore creates has an identity to lock only once it is there; no other name can
// lead to a file so new.
Result<datastore::DatastoreHandle, PreparationError> open_locked_datastore(ServerSite& site,
                                                                           const CliArgs& args,
                                                                           const StoreWait& wait) {
    HL_TRY_ASSIGN(auto datastore, open_datastore(site.database, wait));
    if (auto locked = site.database_lock.lock_file_identity(); !locked) {
        datastore.close();
        return fail(lock_failure(site.database, args)(locked.error()));
    }
    warn_of_unloaded_privacy_rules(datastore);
    return datastore;
}

struct ServerFiles {
    std::string device_id;
    std::optional<fs::path> webui_dir;
};

Result<ServerFiles, PreparationError> find_server_files(const fs::path& database, const CliArgs& args) {
    auto device_id = server::load_device_id(database.parent_path());
    if (!device_id) return fail(plain(fmt::format("{}{}", args.daemon ? "Error: " : "", device_id.error())));
    HL_TRY_ASSIGN(auto webui_dir, find_webui_dir(args).map_error(plain));
    return ServerFiles{std::move(*device_id), std::move(webui_dir)};
}

PreparedServer assemble(ServerSite site, ServerFiles files, const datastore::DatastoreHandle& datastore,
                        const CliArgs& args) {
    auto state = server::create_server_state(datastore, std::move(files.webui_dir),
                                             std::move(files.device_id), site.config);
    print_profile_banner(args.profile, site.config.port);
    if (has_api_key(site.config) && !args.daemon)
        kDesktopLog.info("Bootstrapping hl-webui API token into dashboard URL");
    return PreparedServer{std::move(site.database_lock), datastore, std::move(state), site.config,
                          dashboard_url(site.config)};
}

}  // namespace

std::string waiting_for_other_program(const fs::path& database) {
    return fmt::format("Waiting for another program to let go of {}", database);
}

std::uint16_t choose_port(const UserConfig& user_config, const CliArgs& args) {
    return args.port.value_or(args.testing ? program::kTestingPort : user_config.port);
}

std::string dashboard_url(const server::HLConfig& config) {
    const std::string query = has_api_key(config) ? "?token=" + form_encode(*config.auth.api_key) : "";
    return fmt::format("http://localhost:{}/{}", config.port, query);
}

Result<PreparedServer, PreparationError> prepare_server(const UserConfig& user_config, const CliArgs& args,
                                                        const StoreWait& wait) {
    HL_TRY_ASSIGN(ServerSite site, find_server_site(user_config, args, wait));
    HL_TRY_ASSIGN(ServerFiles files, find_server_files(site.database, args));
    HL_TRY_ASSIGN(const auto datastore, open_locked_datastore(site, args, wait));
    return assemble(std::move(site), std::move(files), datastore, args);
}

Result<PreparedDaemon, PreparationError> prepare_daemon(const UserConfig& user_config, const CliArgs& args,
                                                        const StoreWait& wait) {
    HL_TRY_ASSIGN(ServerSite site, find_server_site(user_config, args, wait));
    HL_TRY_ASSIGN(const auto datastore, open_locked_datastore(site, args, wait));
    const StoredSwitches switches{read_notify_enabled(datastore), read_supporter_setting(datastore)};
    auto files = find_server_files(site.database, args);
    if (!files) {
        datastore.close();
        return fail(std::move(files.error()));
    }
    return PreparedDaemon{assemble(std::move(site), std::move(*files), datastore, args), switches};
}

}  // namespace hl::desktop
