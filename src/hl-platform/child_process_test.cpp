#include "hl-platform/child_process.h"

#include "hl-platform/file_system.h"
#include "hl-platform/process.h"
#include "support/program.h"
#include "support/puppet.h"
#include "support/results.h"

namespace hl::platform {
namespace {

using test::must;
using test::Puppet;

TEST(ChildProcess, GetsItsArgumentsExactly) {
    const test::TempDir folder;
    const Puppet puppet(folder / path_from_utf8("prögram files") / "child", "");
    const std::vector<std::string> arguments{"plain", "",      "two words", "\"", R"(a\"b)",     R"(C:\a b\)",
                                             "\\\\",  "Zoë 😀", "*",         "\t", "\xED\xA0\x80"};
    EXPECT_EQ(test::run({puppet.path(), arguments}).exit_code, 0U);
    EXPECT_EQ(puppet.wait_for_run().arguments, arguments);
}

TEST(ChildProcess, HasItsOwnEnvironmentFolderStreamsAndExitCode) {
    const test::TempDir folder;
    const Puppet puppet(folder / "child", "env HL_KEPT\nenv HL_SET\nenv HL_REMOVED\nfolder\nerr Zoë\nexit 3");
    const test::ScopedEnvironment ours({{"HL_KEPT", "kept"}, {"HL_SET", "old"}, {"HL_REMOVED", "old"}});
    const auto working_folder = must(canonical_path(folder.path()));
    const test::Outcome outcome =
        test::run({puppet.path(), {}, {{"HL_SET", "né"}, {"HL_REMOVED", std::nullopt}}, working_folder});
    EXPECT_EQ(outcome.out, fmt::format("kept\nné\nunset\n{}\n", working_folder));
    EXPECT_EQ(outcome.err, "Zoë\n");
    EXPECT_EQ(outcome.exit_code, 3U);
}

TEST(ChildProcess, WhatCannotBeRunFailsTheSpawn) {
    const test::TempDir folder;
    const auto path = folder / fmt::format("child{}", executable_suffix());
    EXPECT_TRUE(test::error_of(ChildProcess::spawn({path})).is_not_found());
    must(write_file(path, "not a program"));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    EXPECT_TRUE(is_program(path));
    EXPECT_FALSE(ChildProcess::spawn({path}));
}

TEST(ChildProcess, AKillIsExitCodeOneAndLeavesAnEarlierEndAlone) {
    const test::TempDir folder;
    const Puppet puppet(folder / "child", "if --quick exit 5\nhang");
    ChildProcess hanging = must(ChildProcess::spawn({puppet.path()}));
    EXPECT_EQ(puppet.wait_for_run().pid, hanging.id());
    EXPECT_FALSE(hanging.job_failure());
    must(hanging.kill());
    EXPECT_EQ(hanging.wait(), 1U);

    ChildProcess quick = must(ChildProcess::spawn({puppet.path(), {"--quick"}}));
    EXPECT_EQ(quick.wait(), 5U);
    must(quick.kill());
    EXPECT_EQ(quick.wait(), 5U);
}

TEST(ChildProcess, EndsWhenItsParentIsKilled) {
    const test::TempDir folder;
    const Puppet child(folder / "child", "hang");
    const Puppet parent(folder / "parent", fmt::format("supervise {}", child.path()));
    const test::Program running({parent.path()});
    const std::uint32_t pid = child.wait_for_run().pid;
    ASSERT_TRUE(test::is_process_alive(pid));
    test::kill_process_alone(running.id());
    EXPECT_TRUE(test::eventually([&] { return !test::is_process_alive(pid); }));
}

}  // namespace
}  // namespace hl::platform
