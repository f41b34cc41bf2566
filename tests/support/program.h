// The built programs, driven from outside. Whatever goes wrong, a minute of waiting included, throws and so
// ends the test; no process outlives its object. A folder of such tests is an `hl_end_to_end_test` in CMake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/function_ref.h"
#include "hl-platform/child_process.h"
#include "support/program_system.h"
#include "support/temp_dir.h"

namespace hl::test {

using Arguments = std::vector<std::string>;
using platform::EnvironmentChanges;

// The folders of a user who exists for one test.
class TempHome {
public:
    TempHome();

    [[nodiscard]] const std::filesystem::path& path() const { return layout_.profile; }
    [[nodiscard]] std::filesystem::path local_app_data() const { return layout_.local_app_data; }
    [[nodiscard]] std::filesystem::path roaming_app_data() const { return layout_.roaming_app_data; }

    // The default profile's folder, and some of what it comes to hold. None is created here.
    [[nodiscard]] std::filesystem::path app_dir() const { return local_app_data() / "horalog"; }
    [[nodiscard]] std::filesystem::path server_dir() const { return app_dir() / "hl-server"; }
    [[nodiscard]] std::filesystem::path desktop_config() const {
        return app_dir() / "hl-desktop" / "config.toml";
    }
    [[nodiscard]] std::filesystem::path desktop_log() const {
        return app_dir() / "Logs" / "hl-desktop" / "hl-desktop.log";
    }

    // What makes a program live here, with none of our variables and no modules on its PATH; `extra` comes on
    // top.
    [[nodiscard]] EnvironmentChanges environment(const EnvironmentChanges& extra = {}) const;

    // For "hl-desktop", "hl-sync" or "hl-notify", with the home as its working folder.
    [[nodiscard]] platform::Command command(std::string_view program, Arguments arguments = {},
                                            const EnvironmentChanges& extra = {}) const;

private:
    TempDir folder_;
    HomeLayout layout_ = home_layout(folder_.path());
};

// Changes the test's own environment while it lives: `ScopedEnvironment here(home.environment());`
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const EnvironmentChanges& changes);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    EnvironmentChanges earlier_;
};

// A port of 127.0.0.1 on which nothing listens, and which no other test is given while this process lives.
[[nodiscard]] std::uint16_t free_port();

// Where the build has put "hl-desktop", "hl-sync" or "hl-notify".
[[nodiscard]] std::filesystem::path program_path(std::string_view program);

// For what announces itself in no other way, such as a line in a log file. False when the time runs out.
[[nodiscard]] bool eventually(FunctionRef<bool()> condition);

// Whether a server on that port answers a request now.
[[nodiscard]] bool answers(std::uint16_t port);

struct Outcome {
    std::uint32_t exit_code = 0;
    std::string out;
    std::string err;
};

// Runs a program to its end: `run(home.command("hl-sync", {"status"}))`.
Outcome run(const platform::Command& command);

// A program in the background. The thread that starts it must outlive it.
class Program {
public:
    explicit Program(const platform::Command& command);
    ~Program();

    [[nodiscard]] std::uint32_t id() const;
    // So far.
    [[nodiscard]] std::string out() const;
    [[nodiscard]] std::string err() const;
    // Whether it has closed both streams, as it does when it ends.
    [[nodiscard]] bool has_ended() const;

    // Waits until that many whole lines on either stream contain `text`, and gives the last of them.
    std::string wait_for_line(std::string_view text, std::size_t occurrences = 1) const;

    // Each waits for the end: by itself, on request (SIGTERM, or the closing of its console), or by force.
    Outcome wait();
    Outcome stop();
    Outcome kill();

    // As Ctrl-C does; returns at once.
    void interrupt();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// `hl-desktop --daemon` in a home, on a port of its own. It answers requests once it is constructed or
// started.
class Daemon {
public:
    explicit Daemon(const TempHome& home, Arguments arguments = {}, const EnvironmentChanges& extra = {});
    // For a copy of the program elsewhere; the options for daemon mode and the port are added.
    explicit Daemon(platform::Command command);
    // Stops it if it still runs, and fails the test unless it then exits with 0.
    ~Daemon();

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] Program& program() { return *program_; }

    Outcome stop();
    Outcome kill();
    // After `stop` or `kill`, on the same port.
    void start();
    void restart();

private:
    std::uint16_t port_ = free_port();
    platform::Command command_;
    std::optional<Program> program_;
};

}  // namespace hl::test
