// What the program carries compiled in. Nothing here is read from a file, a setting or the environment.
#pragma once

#include <string>
#include <string_view>

#include "hl-desktop/shell/context/command_access.h"

namespace hl::desktop {

// See docs/updates.md. Without an endpoint and a key there is no update check.
struct UpdaterSettings {
    std::string endpoint;
    std::string pubkey;
    std::string platform;  // this build's entry in a release manifest
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string support_url;
    UpdaterSettings updater;
};

struct AppContext {
    AppConfig config;
    CommandAccessTable access;
};

[[nodiscard]] AppContext build_app_context();

}  // namespace hl::desktop
