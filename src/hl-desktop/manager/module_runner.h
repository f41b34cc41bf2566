#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "hl-desktop/manager/discovery.h"
#include "hl-desktop/manager/messages.h"

namespace hl::desktop {

// One run of a module, on a thread of its own: it starts the process, drains its output, and reports to the
// inbox.
class ModuleRunner {
public:
    ModuleRunner(RunId id, ModuleProgram program, std::uint16_t port, std::shared_ptr<Inbox> inbox);
    // Waits for the thread if the run is over. A process that will not end is left to end with ours.
    ~ModuleRunner();
    ModuleRunner(const ModuleRunner&) = delete;
    ModuleRunner& operator=(const ModuleRunner&) = delete;

    // Ends the process, as soon as there is one. Returns at once.
    void stop();

private:
    class Run;

    std::shared_ptr<Run> run_;
    std::thread thread_;
};

}  // namespace hl::desktop
