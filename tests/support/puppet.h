#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hl::test {

// A real program under any name, which notes each of its runs and then follows a script, a command on each
// line:
//
//     out TEXT, err TEXT   writes a line
//     env NAME, folder     writes the variable, or "unset"; the working folder
//     exit CODE, hang      ends; never ends
//     await-stop           writes "listening" and waits for a stop request
//     work-until-stop      the same, but its main thread is at work and in no wait meanwhile
//     supervise PROGRAM    starts a child, writes "supervising <id>" and never ends
//     lock FILE            takes the file's lock for the rest of its life; writes "locked", or "busy"
//     if ARGUMENT COMMAND  only when it was given that argument
class Puppet {
public:
    struct Run {
        std::uint32_t pid = 0;
        std::vector<std::string> arguments;
    };

    // `stem` is the program's path without the system's suffix. Missing folders are created.
    Puppet(const std::filesystem::path& stem, std::string_view script);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // For the runs from now on.
    void set_script(std::string_view script) const;

    [[nodiscard]] std::vector<Run> runs() const;
    // Waits for the run with that number, counted from 1.
    Run wait_for_run(std::size_t number = 1) const;

private:
    std::filesystem::path path_;
};

}  // namespace hl::test
