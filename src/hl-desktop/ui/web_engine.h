// What the web-view plug-in offers. Linked into the program, the engine would cost every run, the daemon's
// included, three times the memory.
#pragma once

#include <filesystem>
#include <string_view>

#include "hl-desktop/shell/windows/window.h"

namespace hl::desktop {

// Its destructor ends all windows and saves what their pages have stored.
class WebEngine {
public:
    virtual ~WebEngine() = default;

    [[nodiscard]] virtual Window& create_window(const WindowSettings& settings, PageHandler& handler) = 0;
    [[nodiscard]] virtual Window* find_window(std::string_view label) = 0;
};

// The plug-in's one export, to be called once. The caller owns the engine; `storage` keeps its profile.
using CreateWebEngine = WebEngine*(const std::filesystem::path& storage);
inline constexpr const char* kCreateWebEngine = "hl_create_web_engine";

}  // namespace hl::desktop
