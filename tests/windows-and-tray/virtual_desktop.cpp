/*
 * Gives a test a desktop of its own: an X display, a session bus, a window manager, a tray and a
 * notification service, with a temporary home. The constructor starts them in the order in which
 * they need each other and adds each address to the environment that later programs get. Tests
 * then act as the user through xdotool and look at windows, notifications, the log and the files
 * that the fake `xdg-open` leaves. Most steps are asynchronous, so the methods wait for a visible
 * effect instead of for a fixed time.
 */
#include "windows-and-tray/virtual_desktop.h"

#include <chrono>
#include <thread>

#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "support/http.h"
#include "support/results.h"

namespace hl::test {
namespace {

namespace fs = std::filesystem;

// Unlike the system's, this bus starts no service on demand.
constexpr std::string_view kBusConfig = R"(<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>)";

// It throws instead of noting a failed expectation, so that helpers and the constructor stop at
// once and name what did not come.
void await(std::string_view what, FunctionRef<bool()> condition) {
    if (!eventually(condition)) throw std::runtime_error(fmt::format("waited in vain for {}", what));
}

}  // namespace

VirtualDesktop::VirtualDesktop() {
    const std::string home = home_.path();
    write("bus.conf", kBusConfig);
    // The address last, since a test waits for it. The signals blocked are those that the opener started
    // with, which grep inherits.
    write("bin/xdg-open",
          "#!/bin/sh\ngrep SigBlk /proc/self/status >> \"$HOME/opened-blocked\"\n"
          "echo \"$1\" >> \"$HOME/opened\"\n");
    // Notifications stay at the bottom right, away from the tray in the top left corner, where
    // choose_from_tray() clicks.
    write(".config/dunst/dunstrc", "[global]\norigin = bottom-right\n");
    fs::create_directory(home + "/run");
    // A runtime folder must be open to its owner alone; programs that use it may complain or
    // refuse it otherwise.
    fs::permissions(home + "/run", fs::perms::owner_all);

    // The home's `bin` comes first, so that the fake `xdg-open` is found before the system's.
    environment_ = {{"PATH", home + "/bin:/usr/bin:/bin"},
                    {"XDG_RUNTIME_DIR", home + "/run"},
                    {"XDG_CACHE_HOME", std::nullopt},
                    {"XDG_CURRENT_DESKTOP", std::nullopt},
                    {"WAYLAND_DISPLAY", std::nullopt},
                    {"QT_QPA_PLATFORM", "xcb"},
                    {"NO_AT_BRIDGE", "1"}};
    // The web engine's sandbox refuses to work for root.
    if (run_tool("id", {"-u"}) == "0") environment_["QTWEBENGINE_DISABLE_SANDBOX"] = "1";

    // Both services print their address as a line on standard output. The line break shows that it
    // is whole: `99` and a break become display `:99`.
    const auto first_line = [](const Program& program) {
        await("a service to name its address", [&] { return contains(program.out(), "\n"); });
        return std::string(trim(program.out()));
    };
    // Xvfb picks a free display number itself, so desktops can run side by side. `-noreset` keeps
    // it from starting afresh when its last client leaves.
    environment_["DISPLAY"] =
        ":" + first_line(start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                                        "-noreset"}));
    environment_["DBUS_SESSION_BUS_ADDRESS"] =
        first_line(start("dbus-daemon", {"--config-file=bus.conf", "--nofork", "--print-address"}));
    environment_ = home_.environment(environment_);

    start("openbox", {"--startup", "echo ready"}).wait_for_line("ready");
    // The panel is 40 by 32 pixels in the top left corner. The click in choose_from_tray() relies
    // on that place and size.
    start("trayer",
          {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "40", "--height", "32"});
    // With `-print` the service writes what it shows to its output, where wait_for_notification()
    // looks. The pointer refers to an element of `services_`, so it holds only while that element
    // stays where it is.
    notifications_ = &start("dunst", {"-print"});
    await("the tray", [&] { return !find_shown({"--class", "trayer"}).empty(); });
    // The service is ready once its name is on the bus. A program started earlier could find
    // nobody to show its notifications.
    await("the notification service", [&] {
        return contains(run_tool("dbus-send", {"--print-reply", "--dest=org.freedesktop.DBus", "/",
                                               "org.freedesktop.DBus.ListNames"}),
                        "org.freedesktop.Notifications");
    });
}

// The display and the bus are asked to go, so that they take their sockets with them.
VirtualDesktop::~VirtualDesktop() {
    while (services_.size() > 2) services_.pop_back();
    // What is left are the first two, the display and the bus; their clients went before them, the
    // latest first. An exception must not leave a destructor, so a failed stop becomes a failed
    // expectation.
    for (Program& service : services_) EXPECT_NO_THROW(service.stop());
    // The home still exists here, as members are destroyed after this body, so the log can still
    // be read.
    if (testing::Test::HasFailure()) fmt::print("The program's log:\n{}", log());
}

platform::Command VirtualDesktop::command(Arguments arguments, const EnvironmentChanges& extra) const {
    arguments.insert(arguments.end(), {"--port", std::to_string(port_)});
    EnvironmentChanges changes = extra;
    // insert() leaves keys that are already there, so an entry in `extra` wins over the desktop's
    // own value.
    changes.insert(environment_.begin(), environment_.end());
    return home_.command("hl-desktop", std::move(arguments), changes);
}

platform::Command VirtualDesktop::tool(std::string_view name, Arguments arguments) const {
    // The full path bypasses PATH, and the home as working folder lets callers name files such as
    // `key.pub` without a path.
    return {fs::path("/usr/bin") / name, std::move(arguments), home_.environment(environment_), home_.path()};
}

Program& VirtualDesktop::start(std::string_view name, Arguments arguments) {
    return services_.emplace_back(tool(name, std::move(arguments)));
}

std::string VirtualDesktop::run_tool(std::string_view name, Arguments arguments) const {
    // The exit code is ignored. A search without a match thus gives an empty string, on which
    // find_shown() and its callers rely.
    return std::string(trim(run(tool(name, std::move(arguments))).out));
}

void VirtualDesktop::write(const fs::path& path, std::string_view text) const {
    // An absolute `path` replaces the home in this expression, so callers can pass either kind.
    const fs::path file = home_.path() / path;
    must(platform::create_folders(file.parent_path()));
    must(platform::write_file(file, text));
    if (text.starts_with("#!")) fs::permissions(file, fs::perms::owner_all);
}

std::string VirtualDesktop::find_shown(Arguments criteria) const {
    // `--all` asks for windows that meet all the criteria, where xdotool would otherwise take
    // those that meet one. The result has one window number on each line.
    criteria.insert(criteria.begin(), {"search", "--all", "--onlyvisible"});
    return run_tool("xdotool", std::move(criteria));
}

// Menus and the tray icon bear the program's name too, but only real windows are on a desktop.
std::string VirtualDesktop::find_window(std::string_view title) const {
    // The title is used as a regular expression that must match as a whole, so special characters
    // in it would act as a pattern.
    return find_shown({"--desktop", "0", "--name", fmt::format("^{}$", title)});
}

void VirtualDesktop::wait_until_shown(std::string_view title, bool shown) const {
    await(fmt::format("the window {} to {}", title, shown ? "appear" : "go"),
          [&] { return is_shown(title) == shown; });
}

// The dump begins with a header of 32-bit words in network order, the first of which is the header's length,
// and a colour map of 12 bytes an entry. The rows of pixels follow them.
bool VirtualDesktop::shows_content(std::string_view title) const {
    // If several windows bear the title, the first is looked at.
    const std::string windows = find_window(title);
    const std::string image =
        run(tool("xwd", {"-silent", "-id", std::string(split(windows, "\n").front())})).out;
    // Reads `length` bytes as one number. The bytes 00 00 00 64 (hexadecimal) give 100 with the
    // highest first, and 64 00 00 00 give 100 with the lowest first. at() throws on a place beyond
    // the dump.
    const auto word = [&](std::size_t at, std::size_t length, bool lowest_first) {
        std::uint32_t value = 0;
        for (std::size_t byte = 0; byte < length; ++byte) {
            const std::size_t place = lowest_first ? at + length - 1 - byte : at + byte;
            value = value << 8U | static_cast<unsigned char>(image.at(place));
        }
        return value;
    };
    // These count 32-bit words, not bytes: the width, word 4, is in bytes 16 to 19.
    enum Field : std::size_t {
        kHeaderLength = 0,
        kWidth = 4,
        kHeight = 5,
        kByteOrder = 7,
        kBitsPerPixel = 11,
        kBytesPerLine = 12,
        kRedMask = 14,
        kGreenMask = 15,
        kBlueMask = 16,
        // This is the last field in use, so the length check below, at (19 + 1) * 4 = 80 bytes,
        // covers all the others.
        kColours = 19,
    };
    const auto field = [&](Field index) { return std::size_t{word(index * 4, 4, false)}; };
    constexpr std::size_t kColourLength = 12;
    // Nothing at all comes of a window that has gone meanwhile.
    if (image.size() < (kColours + 1) * 4) return false;
    // This order applies to the pixels alone; the header has the highest byte first in any case.
    const bool lowest_first = field(kByteOrder) == 0;
    const std::size_t pixel_length = field(kBitsPerPixel) / 8;
    const std::size_t width = field(kWidth);
    const std::size_t height = field(kHeight);
    // The masks together leave out the bits of a pixel that carry no colour, which may be set even
    // where it is black.
    const std::size_t colour = field(kRedMask) | field(kGreenMask) | field(kBlueMask);

    // With a header of 104 bytes and 256 colours, for example, the pixels begin at 104 + 256 * 12
    // = 3176.
    const std::size_t first_row = field(kHeaderLength) + field(kColours) * kColourLength;
    // A dump that was cut short counts as no content, and the loops below stay within the data.
    if (image.size() < first_row + height * field(kBytesPerLine)) return false;
    // Pixels that are not black are counted. A window of 420 by 240 has 100800 pixels, so more
    // than 50400 of them must have a colour.
    std::size_t coloured = 0;
    for (std::size_t row = 0; row < height; ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            // Rows are stepped by the length given in the header, since a row may be padded beyond
            // its pixels.
            const std::size_t at = first_row + row * field(kBytesPerLine) + column * pixel_length;
            if ((word(at, pixel_length, lowest_first) & colour) != 0) ++coloured;
        }
    }
    // A frame or a line of stale pixels is not a page.
    return width * height > 0 && coloured > width * height / 2;
}

void VirtualDesktop::press(std::string_view title, std::string_view keys) const {
    wait_until_shown(title);
    // xdotool's `key` goes to whatever window has the focus, so the window is made active first
    // and `--sync` waits for that. Unlike in close(), the keys are sent once.
    run_tool("xdotool", {"windowactivate", "--sync", find_window(title)});
    run_tool("xdotool", {"key", std::string(keys)});
}

// A key that reaches a window under load before the window manager has given it the focus goes elsewhere,
// and a closed window takes no more keys, so the key is pressed again while the window stays.
void VirtualDesktop::close(std::string_view title) const {
    constexpr auto kWhileAKeyTakesEffect = std::chrono::seconds(5);
    wait_until_shown(title);
    await(fmt::format("the window {} to go", title), [&] {
        // The window is looked up anew at each try, as it may have gone since the last one; then
        // there is nothing left to press.
        const std::string window = find_window(title);
        if (window.empty()) return true;
        run_tool("xdotool", {"windowactivate", "--sync", window});
        run_tool("xdotool", {"key", "alt+F4"});
        const auto deadline = std::chrono::steady_clock::now() + kWhileAKeyTakesEffect;
        while (is_shown(title)) {
            // This gives up on one key press only: await() calls the condition again, which
            // presses once more, until its own time is up.
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    });
}

void VirtualDesktop::choose_from_tray(std::initializer_list<int> steps) const {
    const auto own_windows = [this] { return find_shown({"--class", "hl-desktop"}); };
    // The icon must sit in the panel before the click, or the click would hit an empty tray.
    await("the tray icon", [&] {
        return contains(run_tool("xwininfo", {"-tree", "-name", "panel"}), "hl-desktop") &&
               !own_windows().empty();
    });
    // The menu is a further window of the program, so the list of window numbers grows longer when
    // it opens. The list is therefore taken before the click.
    const std::string before = own_windows();
    run_tool("xdotool", {"mousemove", "12", "16", "click", "1"});
    await("the tray menu", [&] { return own_windows().size() > before.size(); });

    // The steps {2, 1} become Down, Down, Return, Return. The size is 1 only before the first
    // step, when the list holds just `key`; that menu opens with nothing selected and so needs the
    // full count.
    Arguments keys{"key"};
    for (const int position : steps) {
        // A submenu opens with its first item selected.
        keys.insert(keys.end(), static_cast<std::size_t>(keys.size() == 1 ? position : position - 1), "Down");
        keys.emplace_back("Return");
    }
    run_tool("xdotool", std::move(keys));
}

void VirtualDesktop::wait_for_notification(std::string_view text) const {
    notifications_->wait_for_line(text);
}

std::string VirtualDesktop::opened_addresses() const {
    // Until something is opened there is no file, and the result is empty, so a test can poll
    // this.
    return platform::read_file(home_.path() / "opened").value_or("");
}

std::string VirtualDesktop::blocked_signals_of_openers() const {
    return platform::read_file(home_.path() / "opened-blocked").value_or("");
}

std::string VirtualDesktop::log() const {
    return platform::read_file(home_.desktop_log()).value_or("");
}

void VirtualDesktop::wait_for_log(std::string_view text) const {
    // The whole log is searched, so a line from an earlier run in the same home counts too. A test
    // that starts the program again must remove the log first.
    await(fmt::format("the log line {}", text), [&] { return contains(log(), text); });
}

void VirtualDesktop::record_event() const {
    // The answers are not checked here. If one of these requests fails, has_kept_event() finds a
    // count other than 1.
    http_post(port_, "/api/0/buckets/b", R"({"type":"t","client":"c","hostname":"h"})");
    http_post(port_, "/api/0/buckets/b/heartbeat?pulsetime=1",
              R"({"timestamp":"2024-01-01T00:00:00Z","data":{}})");
}

bool VirtualDesktop::has_kept_event() const {
    // The daemon opens the same database, so the program must have ended before this is called.
    // What it counts was read back from the disk and not from the memory of the run that recorded
    // it.
    const Daemon later(home_);
    return http_get(later.port(), "/api/0/buckets/b/events/count").body == "1";
}

}  // namespace hl::test
