#include "hl-desktop/server_task.h"

#include <future>
#include <thread>

#include "hl-base/text.h"
#include "hl-desktop/logging.h"
#include "hl-platform/console.h"

namespace hl::desktop {
namespace {

// Writes that were answered as stored are lost only where a commit failed, which the user must hear of: the
// clients that sent them will not send them again.
Result<> report_lost_writes(const datastore::DatastoreHandle& datastore) {
    const datastore::WriteCount lost = datastore.lost_answered_writes();
    if (lost.total() == 0) return {};
    const bool one = lost.total() == 1;
    auto failure = fail(
        "{} {} lost after {} had been answered as stored, since the database could not commit {} (the log "
        "says "
        "why)",
        datastore::describe(lost), one ? "was" : "were", one ? "it" : "they", one ? "it" : "them");
    kDesktopLog.error("{}", failure.value());
    return failure;
}

// Both are failures of their own, and the user must hear of both.
DatastoreShutdown unfinished_shutdown(const datastore::DatastoreHandle& datastore, bool closed,
                                      std::string_view reason) {
    auto unfinished = fail("Database shutdown did not finish: {}; pending writes may be lost", reason);
    kDesktopLog.error("{}", unfinished.value());
    if (const auto lost = report_lost_writes(datastore); !lost)
        return {closed, fail("{}\n{}", unfinished.value(), lost.error())};
    return {closed, std::move(unfinished)};
}

}  // namespace

ServerTask::ServerTask(std::unique_ptr<server::ServerState> state, const server::HLConfig& config)
    : started_(start(std::move(state), config, {})) {}

ServerTask::ServerTask(std::unique_ptr<server::ServerState> state, const server::HLConfig& config,
                       const std::stop_token& stop_requested)
    : started_(start(std::move(state), config, stop_requested)) {}

Result<> ServerTask::start(std::unique_ptr<server::ServerState> state, const server::HLConfig& config,
                           const std::stop_token& stop_requested) {
    HL_TRY_ASSIGN(server_, server::build_http_server(std::move(state), config));
    if (stop_requested.stop_possible()) {
        stop_follower_.emplace(stop_requested, [this] { stop(); });
    } else {
        // Before any write is accepted: an unheard stop request would end the process without the last
        // commit.
        HL_TRY_ASSIGN(auto listener,
                      platform::StopListener::start([this] { stop(); }).map_error(&platform::IoError::text));
        stop_listener_.emplace(std::move(listener));
    }
    return server_->start();
}

void ServerTask::stop() {
    if (server_) server_->stop();
}

Result<> ServerTask::wait() {
    if (started_) server_->wait();
    return started_;
}

DatastoreShutdown shutdown_datastore(const datastore::DatastoreHandle& datastore,
                                     server::DatabaseLock database_lock, std::chrono::milliseconds patience) {
    std::promise<datastore::DatastoreResponse<>> done;
    std::future<datastore::DatastoreResponse<>> closed = done.get_future();
    // The thread's own copy of the handle spares the caller the wait in the last copy's destructor. The lock
    // goes with the thread's function, once the close is over.
    std::thread closer([datastore, lock = std::move(database_lock), done = std::move(done)]() mutable {
        done.set_value(datastore.close());
    });
    if (closed.wait_for(patience) != std::future_status::ready) {
        closer.detach();
        // What was lost before the stop is known, though its own commit is not.
        return unfinished_shutdown(datastore, false, "timed out");
    }
    closer.join();
    // A close that fails has ended the worker all the same, and let the file go.
    if (const auto outcome = closed.get(); !outcome)
        return unfinished_shutdown(datastore, true, fmt::format("{}", outcome.error()));
    return {.outcome = report_lost_writes(datastore)};
}

void print_shutdown_failure(std::string_view failure) {
    for (const std::string_view line : split(failure, "\n")) platform::print_error_line("Error: {}", line);
}

}  // namespace hl::desktop
