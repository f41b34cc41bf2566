// The running server and its end.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

#include "hl-base/result.h"
#include "hl-datastore/datastore.h"
#include "hl-platform/stop_request.h"
#include "hl-server/database_lock.h"
#include "hl-server/endpoints/http_server.h"

namespace hl::desktop {

// Serves in the background from its construction until `stop` or the system's stop request.
//
//     ServerTask server(std::move(prepared.state), prepared.config);
//     const auto outcome = server.wait();
//     // stop the modules
//     const auto shutdown = shutdown_datastore(prepared.datastore, std::move(prepared.database_lock));
class ServerTask {
public:
    ServerTask(std::unique_ptr<server::ServerState> state, const server::HLConfig& config);
    // For a caller that listens for the system's stop request itself: the task follows `stop_requested`.
    ServerTask(std::unique_ptr<server::ServerState> state, const server::HLConfig& config,
               const std::stop_token& stop_requested);

    // Returns at once. Any thread may call it.
    void stop();

    // Blocks until the server has ended. The error says why it could not start, and is the caller's to log.
    [[nodiscard]] Result<> wait();

private:
    Result<> start(std::unique_ptr<server::ServerState> state, const server::HLConfig& config,
                   const std::stop_token& stop_requested);

    std::unique_ptr<server::HttpServer> server_;
    std::optional<platform::StopListener> stop_listener_;
    std::optional<std::stop_callback<std::function<void()>>> stop_follower_;
    Result<> started_;
};

// How a stop left the datastore.
struct DatastoreShutdown {
    // Its file is closed and its lock let go: a next server may open it.
    bool closed = true;
    // Fails when it did not close, or not in time, or when writes that had been answered as stored were lost;
    // when both hold, it has a line for each. Logged too.
    Result<> outcome;

    [[nodiscard]] bool clean() const { return outcome.has_value(); }
};

// Commits and closes, but waits no longer than `patience`: a stuck disk must not keep the program from
// ending. `database_lock` is let go once the datastore has closed, also when that comes after the time-out,
// so that no next server opens the file while this one may still write.
[[nodiscard]] DatastoreShutdown shutdown_datastore(
    const datastore::DatastoreHandle& datastore, server::DatabaseLock database_lock,
    std::chrono::milliseconds patience = std::chrono::seconds(5));

// On standard error, each of its failures on a line of its own.
void print_shutdown_failure(std::string_view failure);

}  // namespace hl::desktop
