#pragma once

#include <functional>
#include <string_view>

#include "hl-base/json.h"
#include "hl-desktop/shell/autostart/autostart.h"
#include "hl-desktop/shell/context/command_access.h"
#include "hl-desktop/shell/windows/toolkit.h"

namespace hl::desktop {

// What the commands act on.
struct CommandContext {
    Toolkit& toolkit;
    const CommandAccessTable& access;
    Autostart& autostart;
    std::function<void()> on_autostart_change;
};

// Runs a page's call if the access table allows it. The error is the text that the call is rejected with.
[[nodiscard]] Result<json::Value> invoke_handler(const CommandContext& context, const Caller& caller,
                                                 std::string_view command, const json::Value& arguments);

// Hands an address to the system for a page, if it fits one of the opener's patterns.
[[nodiscard]] Result<> open_allowed_url(const CommandContext& context, std::string_view url);

}  // namespace hl::desktop
