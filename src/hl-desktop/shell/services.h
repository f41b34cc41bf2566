#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "hl-desktop/manager/module_manager.h"
#include "hl-desktop/server_preparation.h"
#include "hl-desktop/server_task.h"
#include "hl-desktop/shell/windows/toolkit.h"

namespace hl::desktop {

// The server and the modules as they run beside an event loop.
class Services {
public:
    // Is called on another thread when the server has failed, or has ended at the system's request.
    using OnServerEnd = std::function<void(const Result<>& outcome)>;

    Services(PreparedServer prepared, const UserConfig& config, FrontEnd& front_end,
             OnServerEnd on_server_end);
    // The one way out, whatever the reason: stops the modules and the server, then commits and closes the
    // datastore.
    ~Services();

    [[nodiscard]] ModuleManager& modules() { return *modules_; }

private:
    platform::File database_lock_;  // given up once the datastore has closed
    datastore::DatastoreHandle datastore_;
    ServerTask server_;
    std::unique_ptr<ModuleManager> modules_;
    std::atomic<bool> stopping_ = false;
    std::thread server_watch_;
};

// For a mode that cannot start since another server holds the database. That server already serves the
// profile, and a user who started this one from a menu sees no console: a message box says why, and the mode
// ends with 1 once it is closed.
void show_database_in_use(Toolkit& toolkit, const PreparationError& reason);

}  // namespace hl::desktop
