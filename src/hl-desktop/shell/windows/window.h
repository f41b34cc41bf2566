// A window that shows one web page, and what such a page can ask for. The web-view plug-in implements this
// without linking any of our code, so everything here is plain data or abstract.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/result.h"
#include "hl-desktop/shell/context/command_access.h"

namespace hl::desktop {

struct WindowSettings {
    enum class Role {
        Dashboard,  // closing only hides it; it has page zoom and downloads, and outside links leave it
        Notice,     // centred and always on top, neither minimised nor maximised; closing ends it
    };

    std::string_view label;
    Role role = Role::Notice;
    std::string address;
    std::string title;
    int width = 0;  // of the page, in logical pixels
    int height = 0;
    bool resizable = true;
};

class Window {
public:
    virtual ~Window() = default;

    virtual void show() = 0;
    // Shows it in front of the others, with the keyboard's focus.
    virtual void bring_forward() = 0;
    // As its close button does.
    virtual void close() = 0;

    // Scripts run in the order of the calls, once the page has loaded.
    virtual void evaluate(std::string script) = 0;
    virtual void set_zoom(double factor) = 0;
};

// Is called on the user-interface thread.
class PageHandler {
public:
    virtual ~PageHandler() = default;

    // `arguments` and the result are JSON text.
    [[nodiscard]] virtual Result<std::string> invoke(const Caller& caller, std::string_view command,
                                                     std::string_view arguments) = 0;

    // No page gets a new window.
    virtual void on_new_window_request(std::string_view url) = 0;

    // Where to save the file; none cancels the download, and its end is then not reported.
    [[nodiscard]] virtual std::optional<std::filesystem::path> on_download_request(
        const std::filesystem::path& proposed) = 0;
    // None when the download has failed.
    virtual void on_download_end(const std::optional<std::filesystem::path>& saved) = 0;
};

}  // namespace hl::desktop
