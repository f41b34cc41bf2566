#include "hl-desktop/server_task.h"

#include <future>
#include <thread>

#include "hl-desktop/logging.h"

namespace hl::desktop {

ServerTask::ServerTask(std::unique_ptr<server::ServerState> state, const server::HLConfig& config)
    : started_(start(std::move(state), config)) {}

Result<> ServerTask::start(std::unique_ptr<server::ServerState> state, const server::HLConfig& config) {
    HL_TRY_ASSIGN(server_, server::build_http_server(std::move(state), config));
    // Before any write is accepted: an unheard stop request would end the process without the last commit.
    HL_TRY_ASSIGN(auto listener,
                  platform::StopListener::start([this] { stop(); }).map_error(&platform::IoError::text));
    stop_listener_.emplace(std::move(listener));
    return server_->start();
}

void ServerTask::stop() {
    if (server_) server_->stop();
}

Result<> ServerTask::wait() {
    if (started_) server_->wait();
    return started_;
}

bool shutdown_datastore(const datastore::DatastoreHandle& datastore, std::chrono::milliseconds patience) {
    std::promise<void> done;
    const std::future<void> closed = done.get_future();
    // The thread's own copy of the handle spares the caller the wait in the last copy's destructor.
    std::thread closer([datastore, done = std::move(done)]() mutable {
        datastore.close();
        done.set_value();
    });
    if (closed.wait_for(patience) == std::future_status::ready) {
        closer.join();
        return true;
    }
    closer.detach();
    kDesktopLog.error("Database shutdown did not finish: timed out; pending writes may be lost");
    return false;
}

}  // namespace hl::desktop
