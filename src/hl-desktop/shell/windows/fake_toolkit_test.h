// A desktop that only takes notes, for tests without a display.
#pragma once

#include <deque>
#include <map>
#include <stdexcept>

#include "hl-base/channel.h"
#include "hl-base/function_ref.h"
#include "hl-desktop/shell/windows/toolkit.h"
#include "hl-platform/path.h"

namespace hl::desktop {

// Each call overwrites `state`, so a test sees only the last one, while scripts pile up in the
// order they came.
struct FakeWindow final : Window {
    void show() override { state = "shown"; }
    void bring_forward() override { state = "in front"; }
    void close() override { state = "closed"; }
    void evaluate(std::string script) override { scripts.push_back(std::move(script)); }
    void set_zoom(double factor) override { zoom = factor; }

    WindowSettings settings;
    std::string state = "hidden";
    std::vector<std::string> scripts;
    double zoom = 1;
};

// Posted tasks wait in a queue until `run_until` runs them on the test's own thread. Calls that
// can fail answer with `outcome`, which a test sets beforehand to make them fail.
struct FakeToolkit final : Toolkit {
    void post(Task task) override { tasks.send(std::move(task)); }
    // The work is done at once on the calling thread; only the task it returns has to wait for the
    // loop.
    void run_in_background(std::function<Task()> work) override { post(work()); }
    void leave(Ending how) override { ending = how; }

    Result<Window*> create_window(const WindowSettings& settings, PageHandler&) override {
        HL_TRY(outcome);
        // A label used again starts over with a fresh window, so one that was closed counts as
        // open. Map entries stay where they are, which keeps the returned pointer good when other
        // windows are added.
        FakeWindow& window = windows[settings.label] = {};
        window.settings = settings;
        return &window;
    }
    Window* find_window(std::string_view label) override {
        const auto found = windows.find(label);
        // A closed window keeps its entry, so that tests can still read its state, but the program
        // no longer finds it.
        return found == windows.end() || found->second.state == "closed" ? nullptr : &found->second;
    }

    void show_dialog(Dialog dialog) override { dialogs.push_back(std::move(dialog)); }
    Result<> show_notification(const std::string& title, const std::string& body) override {
        // This fault comes first; `outcome` can still fail the notification after it.
        if (!notifying) return notifying;
        return note(notifications, title + ": " + body);
    }

    void show_tray(const std::string& text, std::function<void(const std::string&)> on_click) override {
        tooltip = text;
        on_tray_click = std::move(on_click);
    }
    void set_tray_menu(const std::vector<MenuItem>& items) override {
        // Lets a test tell a rebuilt menu from one where only a checkmark was set.
        ++menus_built;
        menu.clear();
        checkmarks.clear();
        add_to_menu(items);
    }
    // Throws for an id that the present menu has no check item for.
    void set_tray_checkmark(const std::string& id, bool checked) override { checkmarks.at(id) = checked; }

    Result<> open_url(std::string_view url) override { return note(opened, std::string(url)); }
    Result<> open_path(const std::filesystem::path& path) override {
        return note(opened, fmt::format("{}", path));
    }
    Result<> reveal_path(const std::filesystem::path& path) override {
        return note(opened, fmt::format("selected {}", path));
    }

    void fetch(Fetch request) override { fetches.push_back(std::move(request)); }

    void click(const std::string& id) {
        // The mark flips before the handler runs, so a handler that cannot do what was asked finds
        // it already changed.
        if (checkmarks.contains(id)) checkmarks[id] = !checkmarks[id];
        on_tray_click(id);
    }

    // The event loop.
    void run_until(FunctionRef<bool()> done) {
        // Asked before each task, so whatever is queued once the condition holds stays there for
        // the next run.
        while (!done()) {
            // A test that waits for something that never comes ends with an exception after a
            // minute without tasks, instead of hanging.
            const auto task = tasks.receive_for(std::chrono::seconds(60));
            if (!task) throw std::runtime_error("nothing more happens");
            (*task)();
        }
    }

    Result<> outcome;    // of all that can fail
    Result<> notifying;  // of notifications alone, as when the desktop has no notification service
    Channel<Task> tasks;
    // Empty until `leave` is called; a later call replaces the earlier ending.
    std::optional<Ending> ending;
    // The keys are views, so the text of a label must outlive this map.
    std::map<std::string_view, FakeWindow> windows;
    // Nobody answers these: a test calls `on_answer` itself when the answer matters.
    std::deque<Dialog> dialogs;
    std::deque<Fetch> fetches;
    std::vector<std::string> notifications;
    std::vector<std::string> opened;
    std::string tooltip;
    std::function<void(const std::string&)> on_tray_click;
    int menus_built = 0;
    std::vector<std::string> menu;  // the ids, in order
    std::map<std::string, bool> checkmarks;

private:
    Result<> note(std::vector<std::string>& notes, std::string text) const {
        // A call that fails leaves no note, so the lists hold only what succeeded.
        if (outcome) notes.push_back(std::move(text));
        return outcome;
    }

    void add_to_menu(const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            if (!item.id.empty()) menu.push_back(item.id);
            if (item.kind == MenuItem::Kind::CheckItem) checkmarks[item.id] = item.checked;
            // Submenus are flattened, with the children right after their parent.
            add_to_menu(item.children);
        }
    }
};

// For windows whose pages ask for nothing.
struct DeafPageHandler : PageHandler {
    Result<std::string> invoke(const Caller&, std::string_view, std::string_view) override {
        return fail("deaf");
    }
    void on_new_window_request(std::string_view) override {}
    std::optional<std::filesystem::path> on_download_request(const std::filesystem::path&) override {
        return {};
    }
    void on_download_end(const std::optional<std::filesystem::path>&) override {}
};

}  // namespace hl::desktop
