#pragma once

#include <QApplication>
#include <array>
#include <memory>
#include <optional>

#include "hl-base/function_ref.h"
#include "hl-desktop/shell/context/app_context.h"
#include "hl-desktop/shell/windows/toolkit.h"
#include "hl-desktop/ui/tray_icon.h"
#include "hl-desktop/ui/web_engine.h"

namespace hl::desktop {

// Before anything is prepared, a fatal stop that says so when there is no display that Qt would show on: a
// program that cannot show itself must leave no database or setting behind.
void stop_unless_there_is_a_display();

// The process's one Qt application, on the main thread. Without a display it is a fatal stop.
class QtToolkit final : public Toolkit {
public:
    // Web pages need a graphics context that the application makes as it starts, whether a page is ever shown
    // or not; it costs tens of megabytes for the whole run.
    enum class WebPages : bool { Never, Possible };

    explicit QtToolkit(const AppConfig& config, WebPages web_pages = WebPages::Possible);
    ~QtToolkit() override;

    // Runs the event loop, once. `shut_down` is called as it ends, after the last callback, and also when the
    // end of the user's session keeps this function from returning.
    Ending run(FunctionRef<void()> shut_down);

    void post(Task task) override;
    void run_in_background(std::function<Task()> work) override;
    void leave(Ending ending) override;

    Result<Window*> create_window(const WindowSettings& settings, PageHandler& handler) override;
    Window* find_window(std::string_view label) override;

    void show_dialog(Dialog dialog) override;
    Result<> show_notification(const std::string& title, const std::string& body) override;

    void show_tray(const std::string& tooltip, std::function<void(const std::string& id)> on_click) override;
    void set_tray_menu(const std::vector<MenuItem>& menu) override;
    void set_tray_checkmark(const std::string& id, bool checked) override;

    Result<> open_url(std::string_view url) override;
    Result<> open_path(const std::filesystem::path& path) override;
    Result<> reveal_path(const std::filesystem::path& path) override;

    void fetch(Fetch request) override;

private:
    struct Inbox;

    // Qt sees none of our arguments, and needs these to outlast it.
    std::string program_name_;
    int argc_ = 1;
    std::array<char*, 2> argv_{program_name_.data()};
    WebPages web_pages_;
    std::unique_ptr<QApplication> application_;

    std::shared_ptr<Inbox> inbox_;
    std::optional<TrayIcon> tray_;
    std::unique_ptr<WebEngine> web_engine_;
    Ending ending_;
};

}  // namespace hl::desktop
