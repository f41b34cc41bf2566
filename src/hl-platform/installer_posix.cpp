#include "hl-platform/installer.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>

#include "hl-base/scope_exit.h"
#include "hl-platform/file_system.h"
#include "hl-platform/system_posix.h"

namespace hl::platform {
namespace {

IoResult<std::filesystem::path> create_private_folder() {
    std::error_code error;
    std::string name = std::filesystem::temp_directory_path(error) / "horalog-update-XXXXXX";
    HL_TRY(io_result(error));
    if (mkdtemp(name.data()) == nullptr) return fail(IoError::last());
    return name;
}

// In a session of its own, so that a Ctrl-C meant for us cannot leave half an installation.
IoResult<pid_t> spawn(std::string program) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const ScopeExit release([&] {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    });

    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    pid_t pid = 0;
    char* const arguments[] = {program.data(), nullptr};
    HL_TRY(io_result({posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environ),
                      std::system_category()}));
    return pid;
}

// Gives the wait status.
IoResult<int> write_and_run(std::string_view content) {
    HL_TRY_ASSIGN(const auto folder, create_private_folder());
    const ScopeExit clean_up([&] { static_cast<void>(remove_tree(folder)); });
    const auto program = folder / "horalog-installer";
    HL_TRY(write_file(program, content));
    HL_TRY(check(chmod(program.c_str(), S_IRWXU)));

    HL_TRY_ASSIGN(const pid_t pid, spawn(program));
    int status = 0;
    HL_TRY(check(uninterrupted([&] { return waitpid(pid, &status, 0); })));
    return status;
}

}  // namespace

Result<InstallerState> run_installer(std::string_view content) {
    const auto status = write_and_run(content);
    if (!status) return fail("the installer could not be started: {}", status.error());
    if (!WIFEXITED(*status)) return fail("the installer was ended by signal {}", WTERMSIG(*status));
    if (WEXITSTATUS(*status) != 0) return fail("the installer ended with exit code {}", WEXITSTATUS(*status));
    return InstallerState::Finished;
}

}  // namespace hl::platform
