#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "hl-desktop/manager/front_end.h"
#include "hl-desktop/manager/manager_options.h"

namespace hl::desktop {

class Supervisor;

// Finds the modules, starts the configured ones and looks after them on a thread of its own, which sleeps
// while nothing happens. `start_manager` (hl-desktop/modules.h) makes the program's one.
class ModuleManager {
public:
    // The front end must last until `stop_all_modules` has returned.
    ModuleManager(ManagerOptions options, FrontEnd& front_end);
    // Stops all modules.
    ~ModuleManager();

    // The user's clicks on a module and on "Enable notifications". Any thread may call them. They return at
    // once; the choice is saved and the outcome reaches the front end.
    void toggle_module_from_tray(std::string name);
    void toggle_notifications();

    // Ends every module, and the manager with them: later clicks and calls do nothing. It returns when the
    // processes are gone, and never waits for a restart that is still to come.
    void stop_all_modules();

private:
    std::unique_ptr<Supervisor> supervisor_;
    std::thread thread_;
    std::once_flag stopped_;
};

}  // namespace hl::desktop
