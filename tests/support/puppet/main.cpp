// The program behind support/puppet.h, which explains its scripts.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hl-base/channel.h"
#include "hl-base/text.h"
#include "hl-platform/child_process.h"
#include "hl-platform/console.h"
#include "hl-platform/environment.h"
#include "hl-platform/file.h"
#include "hl-platform/file_system.h"
#include "hl-platform/process.h"
#include "hl-platform/stop_request.h"

namespace {

using namespace hl;
using namespace hl::platform;

// Swaps the extension of the running executable's path, so a copy under another name has files of
// its own: folder/tool.exe gives folder/tool.script.
std::filesystem::path own_file(const char* extension) {
    return current_executable().value().replace_extension(extension);
}

// Appends one line per run: the process id, then each argument after a \x1F, which keeps an
// argument with spaces in one piece.
void record_run(const std::vector<std::string>& arguments) {
    std::string line = std::to_string(process_id());
    for (const std::string& argument : arguments) line += '\x1F' + argument;
    if (!write_file_synced(own_file(".runs"), line + '\n', OpenMode::Append)) std::abort();
}

void await_stop_request() {
    Channel<bool> requests;
    // Declared after the channel, so it is destroyed before what its callback uses. It starts
    // before the line is printed, because a reader of that line may ask for the stop at once.
    const auto listener = StopListener::start([&] { requests.send(true); });
    print_line("listening");
    static_cast<void>(requests.receive());
}

// A signal that comes while the thread that the system gives it to waits in no call is the hard case.
void work_until_stop_request() {
    std::atomic<bool> requested = false;
    const auto listener = StopListener::start([&] { requested = true; });
    print_line("listening");
    while (!requested) {
    }
}

[[noreturn]] void hang() {
    // Nothing sends to this channel, so the thread stays blocked here.
    for (Channel<bool> silence;;) static_cast<void>(silence.receive());
}

[[noreturn]] void supervise(std::string_view program) {
    const auto child = ChildProcess::spawn({.program = path_from_utf8(program)}).value();
    print_line("supervising {}", child.id());
    hang();
}

// The lock lasts until the process ends, in whatever way.
void take_lock(std::string_view file) {
    // Static, so that the files stay open after the call returns.
    static std::vector<File> held;
    File& lock = held.emplace_back(File::open(path_from_utf8(file), OpenMode::OpenOrCreate).value());
    print_line("{}", lock.try_lock().value() ? "locked" : "busy");
}

void obey(std::string_view line, const std::vector<std::string>& arguments) {
    // The rest of the line is obeyed only if the word equals a whole argument: "if --version out
    // 1.2" goes on as "out 1.2" when --version was given, and does nothing otherwise.
    if (consume_prefix(line, "if ")) {
        const std::string_view wanted = line.substr(0, line.find(' '));
        if (std::ranges::find(arguments, wanted) == arguments.end()) return;
        line.remove_prefix(wanted.size() + 1);
    }
    if (consume_prefix(line, "out ")) return print_line("{}", line);
    // Through the C library, whose line ends the programs' own must match.
    if (consume_prefix(line, "err ")) {
        std::fputs(fmt::format("{}\n", line).c_str(), stderr);
        return;
    }
    if (consume_prefix(line, "env ")) return print_line("{}", get_env(line).value_or("unset"));
    // Ends the process here without running destructors or exit handlers, so later lines of the
    // script are not reached.
    if (consume_prefix(line, "exit ")) std::_Exit(parse_integer<int>(line).value());
    if (consume_prefix(line, "supervise ")) supervise(line);
    if (consume_prefix(line, "lock ")) return take_lock(line);
    if (line == "folder") return print_line("{}", std::filesystem::current_path());
    if (line == "await-stop") return await_stop_request();
    if (line == "work-until-stop") return work_until_stop_request();
    if (line == "hang") hang();
}

}  // namespace

int main(int argc, char** argv) {
    prepare_process();
    std::vector<std::string> arguments = command_line_arguments(argc, argv);
    arguments.erase(arguments.begin());
    const std::string script = read_file(own_file(".script")).value();
    // Comes before the script is obeyed, since a command may hang or exit and the run must be on
    // record by then.
    record_run(arguments);
    // A line that matches no command, such as the empty one after a final line break, is passed
    // over.
    for (const std::string_view line : split(script, "\n")) obey(line, arguments);
}
