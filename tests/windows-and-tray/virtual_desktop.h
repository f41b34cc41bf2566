#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/program.h"

namespace hl::test {

// A user's home with an X display and a session bus of its own, a window manager, a tray and a notification
// service. Whatever goes wrong, a minute of waiting included, throws and so ends the test.
class VirtualDesktop {
public:
    VirtualDesktop();
    ~VirtualDesktop();

    [[nodiscard]] const TempHome& home() const { return home_; }
    [[nodiscard]] const EnvironmentChanges& environment() const { return environment_; }
    // The port that `command` gives the program.
    [[nodiscard]] std::uint16_t port() const { return port_; }

    [[nodiscard]] platform::Command command(Arguments arguments = {},
                                            const EnvironmentChanges& extra = {}) const;
    // Runs a program from /usr/bin in the home, and gives its output.
    std::string run_tool(std::string_view name, Arguments arguments) const;
    // Creates a file in the home. One that begins with "#!" can be run.
    void write(const std::filesystem::path& path, std::string_view text) const;

    // Windows are known by their whole title.
    [[nodiscard]] bool is_shown(std::string_view title) const { return !find_window(title).empty(); }
    void wait_until_shown(std::string_view title, bool shown = true) const;
    // Whether any of the window's pixels is other than black, as none is in a window whose contents never
    // reached the display.
    [[nodiscard]] bool shows_content(std::string_view title) const;
    void press(std::string_view title, std::string_view keys) const;
    // Presses alt+F4 until the window goes.
    void close(std::string_view title) const;

    // Clicks the tray icon and walks the menu: each step is an item's position, from 1 and without
    // separators.
    void choose_from_tray(std::initializer_list<int> steps) const;

    void wait_for_notification(std::string_view text) const;
    // Lines, one for each address that has been handed to the desktop.
    [[nodiscard]] std::string opened_addresses() const;
    // For each, the line of its process status that tells which signals it started with blocked.
    [[nodiscard]] std::string blocked_signals_of_openers() const;
    [[nodiscard]] std::string log() const;
    void wait_for_log(std::string_view text) const;

    // As a logout does.
    void end_display() { services_.front().stop(); }

    // One heartbeat to the running program, which does not commit it at once; and whether a later start finds
    // it.
    void record_event() const;
    [[nodiscard]] bool has_kept_event() const;

private:
    [[nodiscard]] platform::Command tool(std::string_view name, Arguments arguments) const;
    [[nodiscard]] std::string find_shown(Arguments criteria) const;
    [[nodiscard]] std::string find_window(std::string_view title) const;
    Program& start(std::string_view name, Arguments arguments);

    TempHome home_;
    std::uint16_t port_ = free_port();
    EnvironmentChanges environment_;
    std::deque<Program> services_;
    const Program* notifications_ = nullptr;
};

}  // namespace hl::test
