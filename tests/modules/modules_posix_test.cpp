/*
 * Checks through /proc and a shell script that the daemon sleeps while its module is quiet, and
 * that it ends what a crashed module leaves running. Both tests put the module in place and write
 * the config before they start the daemon.
 */
#include <thread>

#include "modules/modules_test.h"
#include "support/puppet.h"

namespace hl::test {
namespace {

using namespace std::chrono_literals;

// How often each thread of the process has gone to sleep.
std::string sleep_counts(std::uint32_t pid) {
    std::string counts;
    for (const auto& thread : must(platform::list_folder(fmt::format("/proc/{}/task", pid)))) {
        // A thread may end between the listing and this read; it then adds nothing.
        const std::string status = platform::read_file(thread / "status").value_or("");
        for (const std::string_view line : split(status, "\n")) {
            if (line.starts_with("voluntary_ctxt_switches")) counts += line;
        }
    }
    return counts;
}

TEST_F(Modules, NoThreadWakesWhileTheyRunQuietly) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer has a thread of its own that polls";
#endif
    const Puppet module(folder / "hl-a", "hang");
    configure("'hl-a'");
    Daemon daemon(home);
    module.wait_for_run();
    // Only a stretch of time can show that nothing happens in it.
    EXPECT_TRUE(eventually([&] {
        // Equal counts mean that no thread woke and went back to sleep. Two empty readings would
        // be equal as well, so an empty one is not accepted. Work left over from the start only
        // costs another try.
        const std::string before = sleep_counts(daemon.program().id());
        std::this_thread::sleep_for(1200ms);
        return !before.empty() && sleep_counts(daemon.program().id()) == before;
    }));
}

TEST_F(Modules, WhatACrashedScriptLeavesBehindIsEndedAndDoesNotHoldUpTheRestart) {
    const Puppet helper(home.path() / "helper", "hang");
    const auto script = folder / "hl-script.sh";
    must(platform::create_folders(folder));
    // The script waits for the helper's first run before it ends itself, so there is a child to
    // leave behind. That child inherits the script's stderr and keeps the stream open for as long
    // as it lives.
    must(platform::write_file(script,
                              fmt::format("#!/bin/sh\n'{}' &\nuntil [ -s helper.runs ]; do sleep 0.01; done\n"
                                          "echo \"in $HL_PROFILE\" >&2\nkill -TERM $$\n",
                                          helper.path())));
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    configure("'hl-script.sh'");
    const Daemon daemon(home);
    EXPECT_TRUE(comes_to_log("Module hl-script.sh crashed (attempt 1 of 3)"));
    EXPECT_THAT(log(), testing::HasSubstr("Module hl-script.sh stderr: in default"));
    EXPECT_TRUE(eventually([&] { return !is_process_alive(helper.wait_for_run().pid); }));
}

}  // namespace
}  // namespace hl::test
