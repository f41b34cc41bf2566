/*
 * Lays out a test user's folders for POSIX systems, and signals or inspects processes by their id.
 */
#include "support/program_system.h"

#include <csignal>

#include "hl-platform/file_system.h"

namespace hl::test {

HomeLayout home_layout(const std::filesystem::path& root) {
    return {
        .profile = root,
        .local_app_data = root / ".local" / "share",
        .roaming_app_data = root / ".config",
        .variables = {{"HOME", root.native()},
                      {"XDG_DATA_HOME", std::nullopt},
                      {"XDG_CONFIG_HOME", std::nullopt},
                      {"PATH", "/usr/bin:/bin"}},
    };
}

void send_stop_request(std::uint32_t process_id, StopRequest request) {
    ::kill(static_cast<pid_t>(process_id), request == StopRequest::Interrupt ? SIGINT : SIGTERM);
}

void kill_process_alone(std::uint32_t process_id) {
    ::kill(static_cast<pid_t>(process_id), SIGKILL);
}

bool is_process_alive(std::uint32_t process_id) {
    const auto status = platform::read_file(fmt::format("/proc/{}/stat", process_id));
    // The state letter follows the name in parentheses, as in "42 (puppet) Z 1", where Z marks a
    // zombie. An unreadable file means that the process is gone.
    return status && status->find(") Z ") == std::string::npos;
}

}  // namespace hl::test
