// From the configuration to a server that is ready to listen.
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <memory>
#include <string>

#include "hl-base/result.h"
#include "hl-datastore/datastore.h"
#include "hl-desktop/cli_args.h"
#include "hl-desktop/user_config.h"
#include "hl-server/config.h"
#include "hl-server/endpoints/server_state.h"

namespace hl::desktop {

struct PreparedServer {
    datastore::DatastoreHandle datastore;  // the one that `state` holds too
    std::unique_ptr<server::ServerState> state;
    server::HLConfig config;    // with the chosen port
    std::string dashboard_url;  // holds the API key, so it is not for the log
};

// --port, else the testing port, else the user's. The server's own file has no say.
[[nodiscard]] std::uint16_t choose_port(const UserConfig& user_config, const CliArgs& args);

[[nodiscard]] std::string dashboard_url(const server::HLConfig& config);

// Once for each process. The error is a message for the user, worded for a console in daemon mode and for a
// dialog otherwise; no datastore is open then. An unusable server configuration is a fatal stop.
[[nodiscard]] Result<PreparedServer> prepare_server(const UserConfig& user_config, const CliArgs& args);

}  // namespace hl::desktop
