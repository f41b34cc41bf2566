#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "hl-desktop/manager/module_manager.h"
#include "hl-desktop/server_preparation.h"
#include "hl-desktop/server_task.h"

namespace hl::desktop {

// The server and the modules as they run beside an event loop.
class Services {
public:
    // Is called on another thread when the server has failed, or has ended at the system's request.
    using OnServerEnd = std::function<void(const Result<>& outcome)>;

    Services(PreparedServer prepared, const UserConfig& config, FrontEnd& front_end,
             OnServerEnd on_server_end);
    // Calls `stop` unless that has been done.
    ~Services();

    // The one way out, whatever the reason: stops the modules and the server, then commits and closes the
    // datastore. What went wrong there, that it did not close in time or lost writes that had been answered
    // as stored, standard error tells too; a datastore that has not closed holds its lock until it has, and
    // no next server may be started meanwhile. Later calls give the first one's answer.
    const DatastoreShutdown& stop();

    [[nodiscard]] ModuleManager& modules() { return *modules_; }

private:
    server::DatabaseLock database_lock_;  // given up once the datastore has closed
    datastore::DatastoreHandle datastore_;
    ServerTask server_;
    std::unique_ptr<ModuleManager> modules_;
    std::atomic<bool> stopping_ = false;
    DatastoreShutdown shutdown_;
    std::thread server_watch_;
};

}  // namespace hl::desktop
