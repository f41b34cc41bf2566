// All that the graphical modes ask of the desktop. A toolkit only shows and forwards; it decides nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/result.h"
#include "hl-desktop/manager/tray_menu.h"
#include "hl-desktop/shell/windows/window.h"

namespace hl::desktop {

struct Dialog {
    enum class Kind { Information, Error };

    Kind kind = Kind::Information;
    std::string title;
    std::string message;  // plain text
    std::string accept_label = "OK";
    std::optional<std::string> reject_label;
    std::function<void(bool accepted)> on_answer;  // may be empty
};

// A GET that follows redirects.
struct Fetch {
    std::string url;
    std::string accept;
    std::string user_agent;
    // Only for a status from 200 to 299. `total` is the Content-Length.
    std::function<void(std::string_view piece, std::optional<std::uint64_t> total)> on_piece;
    // The status; an error when there was none, or when the body broke off.
    std::function<void(const Result<int>& status)> on_end;
};

struct Ending {
    int exit_code = 0;
    bool restart = false;

    bool operator==(const Ending&) const = default;
};

// Except for `post`, calls are made on the user-interface thread, and none waits for the user or the network.
// Callbacks come later, from the event loop, and no more once that has ended.
class Toolkit {
public:
    using Task = std::function<void()>;

    virtual ~Toolkit() = default;

    // Any thread may call it. Tasks run in the order in which they were posted.
    virtual void post(Task task) = 0;
    // Runs `work` on a thread that nobody waits for, so it must own all that it uses; then posts its result.
    virtual void run_in_background(std::function<Task()> work) = 0;
    // Ends the event loop. The modules are stopped and the datastore is closed before the process ends or
    // starts again.
    virtual void leave(Ending ending) = 0;

    // The window is hidden at first, and the handler must last as long as the event loop runs.
    [[nodiscard]] virtual Result<Window*> create_window(const WindowSettings& settings,
                                                        PageHandler& handler) = 0;
    // Null when there is none. The pointer is not to be kept: the user may close the window.
    [[nodiscard]] virtual Window* find_window(std::string_view label) = 0;

    virtual void show_dialog(Dialog dialog) = 0;
    [[nodiscard]] virtual Result<> show_notification(const std::string& title, const std::string& body) = 0;

    // A click on a check item has flipped its mark by the time it is reported.
    virtual void show_tray(const std::string& tooltip,
                           std::function<void(const std::string& id)> on_click) = 0;
    virtual void set_tray_menu(const std::vector<MenuItem>& menu) = 0;
    virtual void set_tray_checkmark(const std::string& id, bool checked) = 0;

    // With the system's default handler. An error never holds the address.
    [[nodiscard]] virtual Result<> open_url(std::string_view url) = 0;
    [[nodiscard]] virtual Result<> open_path(const std::filesystem::path& path) = 0;
    // Selects it in the file manager.
    [[nodiscard]] virtual Result<> reveal_path(const std::filesystem::path& path) = 0;

    virtual void fetch(Fetch request) = 0;
};

}  // namespace hl::desktop
