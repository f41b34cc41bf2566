#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "hl-desktop/manager/discovery.h"
#include "hl-desktop/manager/front_end.h"
#include "hl-desktop/manager/manager_options.h"
#include "hl-desktop/manager/messages.h"
#include "hl-desktop/manager/module_runner.h"

namespace hl::desktop {

using Instant = std::chrono::steady_clock::time_point;

struct Module {
    ModuleProgram program;
    std::optional<bool> run_state;
    std::optional<std::uint32_t> pid;
    std::optional<Instant> started_at;
    unsigned restart_count = 0;     // in the present series of crashes
    std::uint64_t generation = 0;   // counts the starts
    bool pending_shutdown = false;  // since the last start it was asked to stop, or given up
};

// The manager's decisions. It reads no clock and waits for nothing: one thread hands it the messages of its
// inbox with the time, and calls `restart_due_modules` when `next_restart` has come.
class Supervisor {
public:
    // Finds the modules and starts the configured ones.
    Supervisor(ManagerOptions options, FrontEnd& front_end);

    // Any thread may send to it.
    [[nodiscard]] Inbox& inbox() { return *inbox_; }

    void handle(const ModuleMessage& message, Instant now);

    [[nodiscard]] std::optional<Instant> next_restart() const;
    void restart_due_modules(Instant now);

    // After `StopAll`, when nothing is started any more.
    [[nodiscard]] bool is_stopping() const { return stopping_; }
    // Whether a process is being started, runs or is still ending.
    [[nodiscard]] bool has_processes() const { return !runners_.empty(); }

private:
    struct Restart {
        RunId crashed;
        unsigned attempt;
    };

    void start_module(const std::string& name);
    void stop_module(const std::string& name);
    void stop_all_modules();

    void on_started(const message::Started& started, Instant now);
    void on_stopped(const message::Stopped& stopped, Instant now);
    void schedule_module_restart(const RunId& crashed, Instant now);

    void toggle_module(const std::string& name);
    void toggle_notifications();
    void set_notify_module_enabled(bool enabled);

    void show_module_states() const;

    ManagerOptions options_;
    FrontEnd& front_end_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    std::map<std::string, Module> modules_;
    std::map<RunId, ModuleRunner> runners_;
    std::multimap<Instant, Restart> restarts_;
    bool stopping_ = false;
};

}  // namespace hl::desktop
