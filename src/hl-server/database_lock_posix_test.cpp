#include "hl-server/database_lock.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "hl-platform/file_system.h"
#include "support/temp_dir.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;

// Two servers that start at once on a link and on the file that it leads to, before either has created it,
// would otherwise both create its tables.
TEST(DatabaseLock, ALinkToADatabaseThatIsNotThereYetMeetsTheLockOfWhereItLeads) {
    for (const bool link_first : {false, true}) {
        SCOPED_TRACE(link_first);
        const test::TempDir dir;
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        fs::create_symlink(fs::path("..") / "a" / "sqlite.db", dir / "b" / "sqlite.db");
        const fs::path file = dir / "a" / "sqlite.db";
        const fs::path link = dir / "b" / "sqlite.db";

        const auto first = DatabaseLock::take(link_first ? link : file);
        ASSERT_TRUE(first);
        const auto second = DatabaseLock::take(link_first ? file : link);
        ASSERT_FALSE(second);
        EXPECT_TRUE(second.error().in_use());
    }
}

// What a child that mounts the database on a name of its own finds.
enum ChildOutcome { kRefused = 0, kServed = 1, kCannotMount = 2 };

ChildOutcome in_own_mount_namespace(const fs::path& file, const fs::path& mounted) {
    const pid_t child = ::fork();
    if (child == 0) {
        // A user namespace gives a user who is not root the right to mount; root needs none.
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(kCannotMount);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(file.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            ::_exit(kCannotMount);
        }
        const auto taken = DatabaseLock::take(mounted);
        const auto moved = lock_databases_in(mounted.parent_path());
        const std::string_view why = "it is mounted on a name of its own (a bind mount of the file)";
        const bool refused = !taken && taken.error().reason && taken.error().reason->starts_with(why) &&
                             !moved && moved.error().text().find(why) != std::string::npos;
        if (!refused)
            std::fprintf(stderr, "%s\n", taken ? "taken" : taken.error().reason.value_or("").c_str());
        ::_exit(refused ? kRefused : kServed);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<ChildOutcome>(WEXITSTATUS(status)) : kServed;
}

// Each name would have a write-ahead log of its own, and the mounted one passes by the folder of the file, so
// it never meets the lock beside it.
TEST(DatabaseLock, RefusesADatabaseThatIsMountedOnANameOfItsOwn) {
    const test::TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    ASSERT_TRUE(platform::write_file(dir / "a" / "sqlite.db", ""));
    ASSERT_TRUE(platform::write_file(dir / "b" / "sqlite.db", ""));

    const ChildOutcome outcome = in_own_mount_namespace(dir / "a" / "sqlite.db", dir / "b" / "sqlite.db");
    if (outcome == kCannotMount) GTEST_SKIP() << "this system lets no test mount a file";
    EXPECT_EQ(outcome, kRefused);
}

}  // namespace
}  // namespace hl::server
