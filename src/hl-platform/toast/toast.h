// Desktop notifications. A target of its own, `hl-toast`, so that only its users link the message bus.
#pragma once

#include <chrono>
#include <string>

#include "hl-base/result.h"

namespace hl::platform {

// The texts may come from anywhere: they are shown as they are, never read as markup.
struct Toast {
    std::string application;
    std::string title;
    std::string body;
    std::chrono::milliseconds timeout{5000};  // the desktop may have its own idea
};

// Returns once the desktop has taken the toast, without waiting for it to go away. Any thread may call it.
[[nodiscard]] Result<> show_toast(const Toast& toast);

}  // namespace hl::platform
