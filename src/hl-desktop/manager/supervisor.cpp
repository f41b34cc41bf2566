#include "hl-desktop/manager/supervisor.h"

#include <fmt/ranges.h>

#include "hl-base/log.h"
#include "hl-base/overloaded.h"
#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-platform/path.h"

namespace hl::desktop {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kMaxRestarts = 3;
// A module that ran this long begins a new series when it crashes.
constexpr auto kStableUptime = 60s;

constexpr log::Target kTrayLog{"hl_desktop_lib"};

template <class T>
std::string describe(const std::optional<T>& value) {
    return value ? fmt::format("Some({})", *value) : "None";
}

std::string describe(const Module& module) {
    std::optional<std::int64_t> started_at;
    if (module.started_at) started_at = module.started_at->time_since_epoch() / 1s;
    std::optional<std::string> args;
    if (module.program.args) args = fmt::format("{}", *module.program.args);
    return fmt::format(
        "Module {{ path: {}, run_state: {}, pid: {}, started_at: {}, restart_count: {}, generation: {}, "
        "pending_shutdown: {}, args: {} }}",
        platform::path_quoted(module.program.path), describe(module.run_state), describe(module.pid),
        describe(started_at), module.restart_count, module.generation, module.pending_shutdown,
        describe(args));
}

void log_modules(const std::map<std::string, Module>& modules) {
    if (!kManagerLog.enabled(log::Level::Debug)) return;
    std::vector<std::string> entries;
    entries.reserve(modules.size());
    for (const auto& [name, module] : modules) entries.push_back(quoted_text(name) + ": " + describe(module));
    kManagerLog.debug("Modules: {{{}}}", fmt::join(entries, ", "));
}

}  // namespace

Supervisor::Supervisor(ManagerOptions options, FrontEnd& front_end)
    : options_(std::move(options)), front_end_(front_end) {
    for (auto& [name, program] : discover_modules(options_)) modules_[name].program = std::move(program);
    for (const std::string& name : autostart_modules(options_, modules_.contains(kNotifyModule)))
        start_module(name);
    inbox_->send(message::Init{});
}

void Supervisor::handle(const ModuleMessage& message, Instant now) {
    std::visit(Overloaded{
                   [&](const message::Started& started) { on_started(started, now); },
                   [&](const message::StartFailed& failed) { runners_.erase(failed.run); },
                   [&](const message::Stopped& stopped) { on_stopped(stopped, now); },
                   [&](const message::Notification& shown) {
                       front_end_.show_notification(shown.title, shown.message);
                   },
                   [&](message::Init) { show_module_states(); },
                   [&](const message::ToggleModule& click) { toggle_module(click.name); },
                   [&](message::ToggleNotifications) { toggle_notifications(); },
                   [&](message::StopAll) { stop_all_modules(); },
               },
               message);
}

void Supervisor::start_module(const std::string& name) {
    const auto found = modules_.find(name);
    if (found == modules_.end()) {
        kManagerLog.error("Module {} not found in PATH", name);
        return;
    }
    Module& module = found->second;
    // Its runner knows of a start before we do. Only a process that was asked to stop may be overtaken.
    if (runners_.contains({name, module.generation}) && !module.pending_shutdown) return;

    module.pending_shutdown = false;
    const RunId run{name, ++module.generation};
    if (name == kNotifyModule) kManagerLog.info("Using special hl-notify handler for module: {}", name);
    runners_.try_emplace(run, run, module.program, options_.port, inbox_);
}

void Supervisor::stop_module(const std::string& name) {
    const auto module = modules_.find(name);
    if (module == modules_.end()) return;
    module->second.pending_shutdown = true;
    if (const auto runner = runners_.find({name, module->second.generation}); runner != runners_.end()) {
        runner->second.stop();
    }
}

void Supervisor::stop_all_modules() {
    stopping_ = true;
    restarts_.clear();
    for (const auto& [name, module] : modules_) stop_module(name);
}

void Supervisor::on_started(const message::Started& started, Instant now) {
    const std::string& name = started.run.name;
    kManagerLog.info("Started module: {}", name);
    Module& module = modules_.at(name);
    if (started.run.generation != module.generation) return;

    module.run_state = true;
    module.pid = started.pid;
    module.started_at = now;
    log_modules(modules_);
    if (module.restart_count != 0 && !module.pending_shutdown) front_end_.show_module_recovery(name);
    show_module_states();
}

void Supervisor::on_stopped(const message::Stopped& stopped, Instant now) {
    const std::string& name = stopped.run.name;
    runners_.erase(stopped.run);
    kManagerLog.info("Stopped module: {} (pid {})", name, stopped.pid);
    Module& module = modules_.at(name);
    if (stopped.run.generation != module.generation) {
        // The newer start may not have a process yet.
        kManagerLog.debug("Ignoring stale Stopped for {}: pid {} ≠ tracked {}", name, stopped.pid,
                          module.pid ? std::to_string(*module.pid) : "none");
        return;
    }

    module.run_state = false;
    module.pid.reset();
    if (now - std::exchange(module.started_at, std::nullopt).value_or(now) >= kStableUptime)
        module.restart_count = 0;
    if (stopped.exit_code == 0) {
        kManagerLog.info("Module {} exited successfully", name);
    } else {
        kManagerLog.debug("Module {} exited with error status", name);
        kManagerLog.debug("Module {} stdout: {}", name, utf8::lossy(stopped.stdout_tail));
        kManagerLog.error("Module {} stderr: {}", name, utf8::lossy(stopped.stderr_tail));
        schedule_module_restart(stopped.run, now);
    }
    show_module_states();
}

void Supervisor::schedule_module_restart(const RunId& crashed, Instant now) {
    const std::string& name = crashed.name;
    Module& module = modules_.at(name);
    if (module.pending_shutdown) return;
    if (module.restart_count >= kMaxRestarts) {
        module.pending_shutdown = true;
        front_end_.show_module_alert(
            name,
            log::format_escaped(
                "Couldn’t restart after several tries, so it was left stopped.\n\nOpen the Horalog tray menu "
                "and choose Open log folder, then check the log for “{}” for the error details.",
                name));
        return;
    }

    const unsigned attempt = module.restart_count + 1;
    const std::chrono::seconds wait(1 << attempt);
    kManagerLog.error("Module {} crashed (attempt {} of {}); restarting in {}s", name, attempt, kMaxRestarts,
                      wait.count());
    front_end_.show_module_alert(
        name, log::format_escaped("Stopped unexpectedly. Restarting in {} seconds…\n"
                                  "Automatic retry {} of {} — you don’t need to do anything yet.",
                                  wait.count(), attempt, kMaxRestarts));
    restarts_.emplace(now + wait, Restart{crashed, attempt});
}

std::optional<Instant> Supervisor::next_restart() const {
    if (restarts_.empty()) return std::nullopt;
    return restarts_.begin()->first;
}

void Supervisor::restart_due_modules(Instant now) {
    while (!restarts_.empty() && restarts_.begin()->first <= now) {
        const auto [crashed, attempt] = std::move(restarts_.extract(restarts_.begin()).mapped());
        Module& module = modules_.at(crashed.name);
        if (module.generation != crashed.generation || module.pending_shutdown) {
            kManagerLog.debug("Skipping automatic restart of {}: state changed during backoff", crashed.name);
            continue;
        }
        module.restart_count = attempt;
        start_module(crashed.name);
    }
}

void Supervisor::toggle_module(const std::string& name) {
    if (stopping_) return;
    const auto module = modules_.find(name);
    if (module == modules_.end()) {
        kManagerLog.warn("Ignoring tray click for unknown module {}", name);
        return;
    }
    const bool enable = module->second.run_state != true;
    if (name == kNotifyModule) {
        if (options_.write_notify_enabled(enable)) return set_notify_module_enabled(enable);
        kManagerLog.error("hl-notify toggle aborted: datastore write failed; state unchanged");
        return;
    }
    if (enable) {
        module->second.restart_count = 0;
        start_module(name);
    } else {
        stop_module(name);
    }
    options_.save_autostart_change(name, enable);
}

void Supervisor::toggle_notifications() {
    if (stopping_) return;
    const bool enable = !options_.notify_enabled;
    if (options_.write_notify_enabled(enable)) return set_notify_module_enabled(enable);
    kTrayLog.error("Notify toggle aborted: datastore write failed; state unchanged");
}

void Supervisor::set_notify_module_enabled(bool enabled) {
    options_.notify_enabled = enabled;
    if (enabled) {
        if (const auto found = modules_.find(kNotifyModule); found != modules_.end()) {
            Module& module = found->second;
            module.restart_count = 0;
            // The last process may still be ending; from here on it is no longer the module's.
            if (module.pending_shutdown || !module.run_state) {
                module.run_state = false;
                module.pid.reset();
            }
        }
        start_module(kNotifyModule);
    } else {
        stop_module(kNotifyModule);
    }
    show_module_states();
}

void Supervisor::show_module_states() const {
    ModuleStates states{.notify_enabled = options_.notify_enabled};
    for (const auto& [name, module] : modules_) states.run_states[name] = module.run_state;
    front_end_.show_module_states(states);
}

}  // namespace hl::desktop
