#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hl-platform/console.h"
#include "hl-platform/io_error.h"

namespace hl::platform {

// Variables to set, or with no value to remove.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

struct Command {
    std::filesystem::path program;  // never looked up in PATH
    std::vector<std::string> arguments;
    EnvironmentChanges environment;                       // on top of our own
    std::optional<std::filesystem::path> working_folder;  // none: our own
};

// Why a child on Windows runs outside a job object, and so would outlive us.
struct JobFailure {
    enum class Step { Create, Assign } step;
    IoError error;
};

// A running program with its descendants. They all end when this object is destroyed, and when our process
// ends in whatever way. The child has our standard input, pipes for its other two streams, and nothing else
// of ours; it gets no console window.
//
// On Linux the child also ends with the thread that spawned it, so that thread has to stay. The calls may be
// made from different threads at once, with one reader for each stream.
class ChildProcess {
public:
    // What `wait` gives after `kill`.
    static constexpr std::uint32_t kKilledExitCode = 1;

    // Fails when the program cannot be run.
    [[nodiscard]] static IoResult<ChildProcess> spawn(const Command& command);

    ChildProcess(ChildProcess&&) noexcept;
    ~ChildProcess();

    [[nodiscard]] std::uint32_t id() const;
    [[nodiscard]] std::optional<JobFailure> job_failure() const;

    // Waits for output. Gives 0 bytes once every process that holds the stream has closed it, and after
    // `kill` as soon as what was written has been read.
    [[nodiscard]] IoResult<std::size_t> read(Stream stream, std::span<char> buffer);

    // Waits for the child itself to end. Death by a signal, other than through `kill`, is 128 and its number.
    std::uint32_t wait();

    // Ends the child and its descendants at once, without waiting. It is harmless when they have ended.
    IoResult<> kill();

private:
    struct State;
    explicit ChildProcess(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace hl::platform
