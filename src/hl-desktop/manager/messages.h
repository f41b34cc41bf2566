// All that reaches the manager's thread.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "hl-base/channel.h"

namespace hl::desktop {

// One start of a module. Reports about an earlier start can still arrive after the next has begun.
struct RunId {
    std::string name;
    std::uint64_t generation = 0;

    auto operator<=>(const RunId&) const = default;
};

namespace message {

// From the runners, whose last word is `StartFailed` or `Stopped`.
struct Started {
    RunId run;
    std::uint32_t pid = 0;
};
struct StartFailed {
    RunId run;
};
struct Stopped {
    RunId run;
    std::uint32_t pid = 0;
    std::uint32_t exit_code = 0;
    std::string stdout_tail;
    std::string stderr_tail;
};
struct Notification {
    std::string title;
    std::string message;
};

// From the program.
struct Init {};
struct ToggleModule {
    std::string name;
};
struct ToggleNotifications {};
struct StopAll {};

}  // namespace message

using ModuleMessage =
    std::variant<message::Started, message::StartFailed, message::Stopped, message::Notification,
                 message::Init, message::ToggleModule, message::ToggleNotifications, message::StopAll>;
using Inbox = Channel<ModuleMessage>;

}  // namespace hl::desktop
