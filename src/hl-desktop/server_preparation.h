// From the configuration to a server that is ready to listen.
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "hl-base/result.h"
#include "hl-datastore/datastore.h"
#include "hl-desktop/cli_args.h"
#include "hl-desktop/user_config.h"
#include "hl-server/config.h"
#include "hl-server/database_lock.h"
#include "hl-server/endpoints/server_state.h"

namespace hl::desktop {

struct PreparedServer {
    // Keeps every other server away from the database. It comes first, so that it outlives the datastore.
    server::DatabaseLock database_lock;
    datastore::DatastoreHandle datastore;  // the one that `state` holds too
    std::unique_ptr<server::ServerState> state;
    server::HLConfig config;    // with the chosen port
    std::string dashboard_url;  // holds the API key, so it is not for the log
};

// A message for the user, worded for a console in daemon mode and for a dialog otherwise.
struct PreparationError {
    enum class Kind {
        Other,
        // Another server holds the database, or it cannot be opened: there is nothing to serve. The graphical
        // modes, which may have been started from a menu, say so in a message box and end with 1 once it is
        // closed.
        Database,
        // The desktop's own configuration exists but cannot be read: nothing can start, and the graphical
        // modes say so in the same box but end with 101, as the daemon does.
        Configuration,
    };

    std::string message;
    Kind kind = Kind::Other;
};

// The switches that the desktop keeps in the server's settings (hl-desktop/settings.h).
struct StoredSwitches {
    bool notify_enabled = false;
    bool supporter = false;
};

struct PreparedDaemon {
    PreparedServer server;
    StoredSwitches switches;
};

// How a preparation waits for another program that holds the database: for as long as that program does.
struct StoreWait {
    // Once it is stopped, the wait ends, and the preparation fails with "Error: stopped while waiting for
    // database …": nothing was written.
    std::stop_token give_up;
    // Called once, on another thread, when the wait begins, with the database's path.
    std::function<void(const std::filesystem::path& database)> on_wait;
};

// "Waiting for another program to let go of …", as the datastore's log says too.
[[nodiscard]] std::string waiting_for_other_program(const std::filesystem::path& database);

// --port, else the testing port, else the user's. The server's own file has no say.
[[nodiscard]] std::uint16_t choose_port(const UserConfig& user_config, const CliArgs& args);

[[nodiscard]] std::string dashboard_url(const server::HLConfig& config);

// Once for each process. After an error no datastore is open. An unusable server configuration is a fatal
// stop. Another server of the database is refused before anything is written into its folder.
[[nodiscard]] Result<PreparedServer, PreparationError> prepare_server(const UserConfig& user_config,
                                                                      const CliArgs& args,
                                                                      const StoreWait& wait = {});

// The same in daemon mode, which opens the datastore first and reads its switches before anything else: a
// daemon that cannot read its store never listens. Another server of the database is refused at once.
[[nodiscard]] Result<PreparedDaemon, PreparationError> prepare_daemon(const UserConfig& user_config,
                                                                      const CliArgs& args,
                                                                      const StoreWait& wait);

}  // namespace hl::desktop
