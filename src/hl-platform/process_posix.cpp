#include "hl-platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "hl-platform/file_system.h"
#include "hl-platform/system_posix.h"

namespace hl::platform {
namespace {

std::array<bool, STDERR_FILENO + 1> closed_at_start{};

}  // namespace

void prepare_process() {
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit is then a failed write, as a full disk is.
    std::signal(SIGXFSZ, SIG_IGN);
    // Left ignored by our parent, it would have the system discard the exit codes of our children.
    std::signal(SIGCHLD, SIG_DFL);
    // A standard descriptor that is closed would go to the next file opened, and our output into that file.
    for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard) {
        if (::fcntl(standard, F_GETFD) == -1) {
            ::open("/dev/null", O_RDWR);
            closed_at_start.at(static_cast<std::size_t>(standard)) = true;
        }
    }
}

bool started_without(int standard_descriptor) {
    return standard_descriptor >= 0 && standard_descriptor <= STDERR_FILENO &&
           closed_at_start.at(static_cast<std::size_t>(standard_descriptor));
}

std::uint32_t process_id() {
    return static_cast<std::uint32_t>(::getpid());
}

IoResult<std::filesystem::path> current_executable() {
    return read_link("/proc/self/exe");
}

std::string_view executable_suffix() {
    return "";
}

bool is_program(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

}  // namespace hl::platform
