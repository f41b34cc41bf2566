// How the module manager reaches the user.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/log.h"

namespace hl::desktop {

inline constexpr log::Target kManagerLog{"hl_desktop_lib::manager"};

// Every discovered module: true while it runs, false once it has stopped, none until its first start.
using RunStates = std::map<std::string, std::optional<bool>>;

struct ModuleStates {
    RunStates run_states;
    bool notify_enabled = false;

    bool operator==(const ModuleStates&) const = default;
};

// The calls come from the manager's thread, one at a time. They must not wait for the user-interface thread,
// which may itself be waiting for the manager to end.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // Once at the start, and after every start, stop and change of the notification switch.
    virtual void show_module_states(const ModuleStates& states) = 0;
    // The module has crashed, and the message, of several lines, says what happens next. It is the program's
    // own text, with the name in it escaped, to be shown as `log::Lines`.
    virtual void show_module_alert(const std::string& name, const std::string& message) = 0;
    // An automatic restart has brought the module back.
    virtual void show_module_recovery(const std::string& name) = 0;
    // From the notification service.
    virtual void show_notification(const std::string& title, const std::string& message) = 0;
};

// Daemon mode has only the log.
class DaemonFrontEnd final : public FrontEnd {
public:
    void show_module_states(const ModuleStates&) override {}
    void show_module_alert(const std::string& name, const std::string& message) override;
    void show_module_recovery(const std::string& name) override;
    void show_notification(const std::string& title, const std::string& message) override;
};

// The base of mini mode's front end, which has no window for alerts: they become short notifications.
class NotifyingFrontEnd : public FrontEnd {
public:
    void show_module_alert(const std::string& name, const std::string& message) final;
    void show_module_recovery(const std::string& name) final;
};

// The text up to its first line break, without a carriage return at the end.
[[nodiscard]] std::string_view first_line(std::string_view text);

}  // namespace hl::desktop
