/*
 * Tests a file lock from inside one process: a second attempt has to fail although the same
 * process already holds the first. Each test works in a folder of its own, takes the lock through
 * one name, then tries again through others, such as a hard link or the path after a rename.
 */
#include "hl-platform/file_lock.h"

#include "hl-platform/file_system.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::platform {
namespace {

using test::error_of;
using test::must;

TEST(FileLock, EveryNameOfTheFileMeetsItUntilItIsGone) {
    const test::TempDir folder;
    must(create_folders(folder / "a"));
    must(write_file(folder / "a" / "file", "content"));
    std::filesystem::create_hard_link(folder / "a" / "file", folder / "hard link");

    std::optional holder = must(FileLock::try_lock(folder / "a" / "file"));
    ASSERT_TRUE(holder);
    EXPECT_FALSE(must(FileLock::try_lock(folder / "hard link")));
    EXPECT_FALSE(must(FileLock::try_lock(folder / "a" / "file")));
    // Destroying the holder closes the descriptor or system object it owns, and with that the lock
    // is free.
    holder.reset();
    EXPECT_TRUE(must(FileLock::try_lock(folder / "hard link")));

    EXPECT_TRUE(error_of(FileLock::try_lock(folder / "missing")).is_not_found());
}

// A folder migration holds the lock of each database while it moves the database's folder.
TEST(FileLock, KeepsNobodyFromTheFileOrItsFolder) {
    const test::TempDir folder;
    must(create_folders(folder / "a"));
    must(write_file(folder / "a" / "file", "content"));
    const auto holder = must(FileLock::try_lock(folder / "a" / "file"));
    ASSERT_TRUE(holder);

    must(write_file(folder / "a" / "file", "changed"));
    // On Windows this rename would fail if the lock kept the file itself open.
    must(rename_path(folder / "a", folder / "b"));
    EXPECT_EQ(must(read_file(folder / "b" / "file")), "changed");
    EXPECT_FALSE(must(FileLock::try_lock(folder / "b" / "file")));
}

}  // namespace
}  // namespace hl::platform
