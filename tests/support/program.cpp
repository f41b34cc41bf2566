/*
 * Starts built programs in a throwaway home, collects their output and ends them. Two threads for
 * each program read its streams into shared text, and each arrival wakes whoever waits for a line
 * or for the end. The end is recognised by both streams being closed, after which the exit code is
 * fetched. A daemon adds a reserved port to this and counts as started once it answers HTTP there.
 */
#include "support/program.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "hl-base/text.h"
#include "hl-platform/environment.h"
#include "hl-platform/file_system.h"
#include "hl-platform/process.h"
#include "hl-platform/socket.h"
#include "support/http.h"
#include "support/results.h"

namespace hl::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPatience = 60s;
constexpr std::uint16_t kFirstPort = 21000;
constexpr std::uint16_t kLastPort = 25999;

// What a developer's shell may hold that would change what the programs do.
constexpr std::array kForeignVariables{
    "HL_PROFILE",  "HL_DEBUG",  "HL_TRACE", "HL_WEBUI_DIR",        "HL_DISABLE_AUTO_UPDATE",
    "HL_SYNC_DIR", "LOG_LEVEL", "USERNAME", "HL_SYNC_LAST_REPORT",
};

void apply(const EnvironmentChanges& changes) {
    for (const auto& [name, value] : changes) {
        value ? platform::set_env(name, *value) : platform::unset_env(name);
    }
}

// Matches are counted through standard output first and then standard error, not by time. With one
// match on each and two occurrences wanted, the line from standard error is returned.
std::optional<std::string> find_line(const Outcome& output, std::string_view text, std::size_t occurrences) {
    for (const std::string* stream : {&output.out, &output.err}) {
        auto lines = split(*stream, "\n");
        // For "one\ntw" only "one" is searched; text that ends in a newline loses just the empty
        // piece behind it.
        lines.pop_back();  // still unfinished
        for (const std::string_view line : lines) {
            if (contains(line, text) && --occurrences == 0) return std::string(line);
        }
    }
    return std::nullopt;
}

}  // namespace

TempHome::TempHome() {
    must(platform::create_folders(local_app_data()));
    must(platform::create_folders(roaming_app_data()));
}

EnvironmentChanges TempHome::environment(const EnvironmentChanges& extra) const {
    // Earlier entries win, because insert and emplace skip names already there: first `extra`,
    // then the home's variables, then the removals. A PATH in `extra` thus replaces the home's.
    EnvironmentChanges changes = extra;
    changes.insert(layout_.variables.begin(), layout_.variables.end());
    for (const char* name : kForeignVariables) changes.emplace(name, std::nullopt);
    // No toast of a test reaches the developer's desktop.
    changes.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    return changes;
}

platform::Command TempHome::command(std::string_view program, Arguments arguments,
                                    const EnvironmentChanges& extra) const {
    return {program_path(program), std::move(arguments), environment(extra), path()};
}

ScopedEnvironment::ScopedEnvironment(const EnvironmentChanges& changes) {
    // All old values are saved before the first change. A variable that was unset is kept as an
    // empty optional, which makes the destructor unset it again.
    for (const auto& [name, value] : changes) earlier_[name] = platform::get_env(name);
    apply(changes);
}

ScopedEnvironment::~ScopedEnvironment() {
    apply(earlier_);
}

// The ports lie below the range from which the system serves outgoing connections, and test processes keep
// out of each other's way through a lock file for each port.
std::uint16_t free_port() {
    static std::mutex mutex;
    // Holding the files open keeps their locks, and so the ports, until the process ends.
    static std::vector<platform::File> claims;
    const std::lock_guard lock(mutex);
    const fs::path folder = fs::temp_directory_path() / "horalog-test-ports";
    must(platform::create_folders(folder));
    std::random_device random;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto port = std::uniform_int_distribution<std::uint16_t>(kFirstPort, kLastPort)(random);
        auto claim =
            must(platform::File::open(folder / std::to_string(port), platform::OpenMode::OpenOrCreate));
        // The lock is taken before the port is probed, so two test processes cannot both settle on
        // it. A probe that fails counts as a port in use, and the claim is dropped with the loop's
        // scope.
        if (!must(claim.try_lock()) || !platform::is_port_free(port).value_or(false)) continue;
        claims.push_back(std::move(claim));
        return port;
    }
    throw std::runtime_error("no free port");
}

fs::path program_path(std::string_view program) {
    // One step up leaves the test's folder, the next the build's: a test at build/tests/unit finds
    // "hl-sync" in build/bin.
    const fs::path build = must(platform::current_executable()).parent_path().parent_path();
    return build / "bin" / fmt::format("{}{}", program, platform::executable_suffix());
}

bool eventually(FunctionRef<bool()> condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // The condition is tried at least once, and the deadline is looked at only between tries, so a
    // slow condition can overrun it.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

bool answers(std::uint16_t port) {
    try {
        // The status is ignored: even a 404 shows that a server is there, and only trouble on the
        // wire throws.
        http_get(port, "/api/0/info");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Outcome run(const platform::Command& command) {
    return Program(command).wait();
}

struct Program::State {
    explicit State(const platform::Command& command)
        : process(must(platform::ChildProcess::spawn(command))) {}

    void collect(platform::Stream stream, std::string& text) {
        std::array<char, 8192> buffer;
        for (std::size_t count = 1; count > 0;) {
            // The read happens outside the lock, so that a quiet stream blocks neither the other
            // reader nor the waiting test. A failed read is treated like the end of the stream.
            count = process.read(stream, buffer).value_or(0);
            const std::lock_guard lock(mutex);
            text.append(buffer.data(), count);
            // This shares a lock with the append, so whoever sees no open streams also sees the
            // complete output.
            if (count == 0) --open_streams;
            changed.notify_all();
        }
    }

    // Reads the output without locking, so the caller must hold the mutex.
    [[nodiscard]] std::runtime_error failure(std::string_view what) const {
        return std::runtime_error(
            fmt::format("{}\nstandard output:\n{}\nstandard error:\n{}", what, output.out, output.err));
    }

    platform::ChildProcess process;
    std::mutex mutex;
    std::condition_variable changed;
    Outcome output;
    int open_streams = 2;
    // The readers must stay the last members. They start once everything they use exists, and they
    // are joined before any of it is destroyed.
    std::jthread out_reader{[this] { collect(platform::Stream::Out, output.out); }};
    std::jthread err_reader{[this] { collect(platform::Stream::Err, output.err); }};
};

Program::Program(const platform::Command& command) : state_(std::make_unique<State>(command)) {}

Program::~Program() {
    // Killing has to come before the state is destroyed, which joins the readers: they return only
    // when their streams end.
    state_->process.kill();
    state_->process.wait();
}

std::uint32_t Program::id() const {
    return state_->process.id();
}

std::string Program::out() const {
    const std::lock_guard lock(state_->mutex);
    return state_->output.out;
}

std::string Program::err() const {
    const std::lock_guard lock(state_->mutex);
    return state_->output.err;
}

bool Program::has_ended() const {
    const std::lock_guard lock(state_->mutex);
    return state_->open_streams == 0;
}

std::string Program::wait_for_line(std::string_view text, std::size_t occurrences) const {
    std::unique_lock lock(state_->mutex);
    std::optional<std::string> line;
    // Closed streams end the wait early, since no further line can come. The search runs first, so
    // a line in the very last output is still found.
    state_->changed.wait_for(lock, kPatience, [&] {
        line = find_line(state_->output, text, occurrences);
        return line || state_->open_streams == 0;
    });
    if (!line) throw state_->failure(fmt::format("the program wrote no line with {}", quoted_text(text)));
    return *line;
}

Outcome Program::wait() {
    std::unique_lock lock(state_->mutex);
    // Waiting for the streams before the exit code guarantees that the returned output is whole.
    if (!state_->changed.wait_for(lock, kPatience, [this] { return state_->open_streams == 0; })) {
        throw state_->failure("the program did not end");
    }
    state_->output.exit_code = state_->process.wait();
    return state_->output;
}

Outcome Program::stop() {
    if (!has_ended()) send_stop_request(id(), StopRequest::Terminate);
    return wait();
}

Outcome Program::kill() {
    must(state_->process.kill());
    return wait();
}

void Program::interrupt() {
    send_stop_request(id(), StopRequest::Interrupt);
}

Daemon::Daemon(const TempHome& home, Arguments arguments, const EnvironmentChanges& extra)
    : Daemon(home.command("hl-desktop", std::move(arguments), extra)) {}

Daemon::Daemon(platform::Command command) : command_(std::move(command)) {
    // The fixed options go in front of the caller's: on port 21007 the program gets --daemon
    // --port 21007 and then the rest. start reuses this stored command, which keeps the port
    // across restarts.
    command_.arguments.insert(command_.arguments.begin(), {"--daemon", "--port", std::to_string(port_)});
    start();
}

Daemon::~Daemon() {
    if (program_->has_ended()) return;
    // A normal stop is what lets a sanitizer have its say.
    try {
        const Outcome outcome = stop();
        EXPECT_EQ(outcome.exit_code, 0U) << outcome.err;
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
}

Outcome Daemon::stop() {
    return program_->stop();
}

Outcome Daemon::kill() {
    return program_->kill();
}

void Daemon::start() {
    // A killed program's listening socket is closed by the system, which under Wine can take a moment after
    // the program has ended. Started before that, the daemon would find its own port taken.
    if (!eventually([this] { return platform::is_port_free(port_).value_or(false); })) {
        throw std::runtime_error(fmt::format("port {} stays in use", port_));
    }
    // Replacing the optional's content destroys the previous Program, which kills whatever is left
    // of it.
    program_.emplace(command_);
    // The second check of has_ended is needed because the wait also succeeds when the program dies
    // early. If this throws from a constructor, ~Daemon does not run, but destroying `program_`
    // still ends the process.
    if (!eventually([this] { return program_->has_ended() || answers(port_); }) || program_->has_ended()) {
        throw std::runtime_error("the daemon did not start: " + program_->err());
    }
}

void Daemon::restart() {
    const Outcome outcome = stop();
    if (outcome.exit_code != 0) throw std::runtime_error("the daemon did not stop well: " + outcome.err);
    start();
}

}  // namespace hl::test
