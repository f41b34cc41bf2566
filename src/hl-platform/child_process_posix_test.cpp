#include "hl-platform/child_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "hl-base/scope_exit.h"
#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "support/program.h"
#include "support/puppet.h"
#include "support/results.h"

namespace hl::platform {
namespace {

using test::must;

Command shell(std::string script) {
    return {"/bin/sh", {"-c", std::move(script)}};
}

std::uint32_t pid_in(std::string_view line) {
    return parse_integer<std::uint32_t>(trim(line.substr(line.find(' ')))).value();
}

TEST(ChildProcess, InheritsNoDescriptorAndNoSignalSettings) {
    const File leaked(::open("/dev/null", O_RDONLY));
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    const auto earlier_action = std::signal(SIGUSR2, SIG_IGN);
    const ScopeExit restore([&] {
        ::pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
        std::signal(SIGUSR2, earlier_action);
    });

    EXPECT_EQ(test::run(shell("ls /proc/$$/fd; true")).out, "0\n1\n2\n");
    EXPECT_EQ(test::run(shell("kill -USR1 $$")).exit_code, 128U + SIGUSR1);
    EXPECT_EQ(test::run(shell("kill -USR2 $$")).exit_code, 128U + SIGUSR2);
}

TEST(ChildProcess, SomebodyElsesKillIsNotOurs) {
    EXPECT_EQ(test::run(shell("kill -KILL $$")).exit_code, 128U + SIGKILL);
}

TEST(ChildProcess, AKillTakesTheGroupAndWaitsForNobodyWhoLeftIt) {
    test::Program program(
        shell("sleep 600 & echo stays $!; setsid sh -c 'echo left $$; exec sleep 600' & wait"));
    const std::uint32_t stayed = pid_in(program.wait_for_line("stays"));
    const std::uint32_t left = pid_in(program.wait_for_line("left"));
    const ScopeExit clean_up([&] { test::kill_process_alone(left); });
    EXPECT_EQ(program.kill().exit_code, 1U);
    EXPECT_TRUE(test::eventually([&] { return !test::is_process_alive(stayed); }));
}

TEST(ChildProcess, TheCommandsOfAScriptEndTooWhenTheParentIsKilled) {
    const test::TempDir folder;
    const test::Puppet command(folder / "command", "hang");
    must(write_file(folder / "script", fmt::format("#!/bin/sh\n'{}'\ntrue\n", command.path())));
    std::filesystem::permissions(folder / "script", std::filesystem::perms::owner_all);
    const test::Puppet parent(folder / "parent", fmt::format("supervise {}", folder / "script"));
    const test::Program running({parent.path()});
    running.wait_for_line("supervising");
    const std::uint32_t pid = command.wait_for_run().pid;
    test::kill_process_alone(running.id());
    EXPECT_TRUE(test::eventually([&] { return !test::is_process_alive(pid); }));
}

}  // namespace
}  // namespace hl::platform
