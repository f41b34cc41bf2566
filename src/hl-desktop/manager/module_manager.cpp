#include "hl-desktop/manager/module_manager.h"

#include "hl-desktop/manager/supervisor.h"

namespace hl::desktop {
namespace {

using Clock = std::chrono::steady_clock;

// A process that even a kill does not end, as one that waits for a dead disk, must not hold up our own exit.
constexpr std::chrono::seconds kPatienceAtExit{2};

// False when the deadline came first.
bool handle_next_message(Supervisor& supervisor, std::optional<Instant> deadline) {
    if (!deadline) {
        const auto message = supervisor.inbox().receive();
        supervisor.handle(*message, Clock::now());
        return true;
    }
    const auto message = supervisor.inbox().receive_until(*deadline);
    if (message) supervisor.handle(*message, Clock::now());
    return message.has_value();
}

void manager_loop(Supervisor& supervisor) {
    while (!supervisor.is_stopping()) {
        supervisor.restart_due_modules(Clock::now());
        handle_next_message(supervisor, supervisor.next_restart());
    }
    const Instant deadline = Clock::now() + kPatienceAtExit;
    while (supervisor.has_processes()) {
        if (!handle_next_message(supervisor, deadline)) return;
    }
}

}  // namespace

ModuleManager::ModuleManager(ManagerOptions options, FrontEnd& front_end)
    : supervisor_(std::make_unique<Supervisor>(std::move(options), front_end)),
      thread_(manager_loop, std::ref(*supervisor_)) {}

ModuleManager::~ModuleManager() {
    stop_all_modules();
}

void ModuleManager::toggle_module_from_tray(std::string name) {
    supervisor_->inbox().send(message::ToggleModule{std::move(name)});
}

void ModuleManager::toggle_notifications() {
    supervisor_->inbox().send(message::ToggleNotifications{});
}

void ModuleManager::stop_all_modules() {
    std::call_once(stopped_, [this] {
        supervisor_->inbox().send(message::StopAll{});
        thread_.join();
    });
}

}  // namespace hl::desktop
