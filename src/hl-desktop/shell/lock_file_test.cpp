#include "hl-desktop/shell/lock_file.h"

#include "hl-platform/file_system.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::desktop {
namespace {

using test::must;

TEST(LockFile, IsOneSignalHoweverOftenItIsLookedAt) {
    const test::TempDir folder;
    LockFile lock(folder / "missing", "work");
    EXPECT_EQ(lock.path().filename(), "single_instance-work.lock");
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(lock.take_signal());
        must(lock.give_signal());
        EXPECT_TRUE(lock.take_signal());
        EXPECT_FALSE(platform::path_exists(lock.path()));
    }
}

TEST(LockFile, FromAnEarlierRunCountsOnlyOnceItChanges) {
    const test::TempDir folder;
    const auto path = folder / "single_instance.lock";
    must(platform::write_file(path, ""));
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));

    LockFile lock(folder.path(), "default");
    EXPECT_FALSE(lock.take_signal());
    EXPECT_TRUE(platform::path_exists(path));
    must(lock.give_signal());
    EXPECT_TRUE(lock.take_signal());
}

}  // namespace
}  // namespace hl::desktop
