#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hl-desktop/user_config.h"

namespace hl::desktop {

struct ManagerOptions {
    UserConfig config;
    std::vector<std::filesystem::path> module_dirs;  // searched before all others, the last one first
    std::vector<std::filesystem::path> search_path;  // searched after the configured folders
    std::uint16_t port = program::kDefaultPort;      // the server's
    bool notify_enabled = false;

    // These keep the user's choices for the next start, and are called on the manager's thread.
    std::function<void(const std::string& name, bool enabled)> save_autostart_change;
    std::function<bool(bool enabled)> write_notify_enabled;  // false when it failed
};

}  // namespace hl::desktop
