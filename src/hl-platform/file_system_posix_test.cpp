/*
 * Tests what depends on POSIX links, permissions and mounts: an atomic write through a chain of
 * links, the removal of a folder that holds a link, and the detection of a bind mount. The mount
 * test does its work in a child process, which reports through its exit status.
 */
#include "hl-platform/file_system.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::platform {
namespace {

namespace fs = std::filesystem;
using test::must;

TEST(FileSystem, AnAtomicWriteKeepsLinksAndPermissions) {
    const test::TempDir folder;
    must(create_folder(folder / "dotfiles"));
    fs::create_symlink("dotfiles/second", folder / "first");
    fs::create_symlink("real", folder / "dotfiles" / "second");
    // The chain ends at a `real` that does not exist yet, so this write creates it and leaves both
    // links.
    must(write_file_atomic(folder / "first", "old"));
    const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(folder / "dotfiles" / "real", owner_only);

    // The replacement is a new file, so the narrow permissions hold only if they are copied to it.
    must(write_file_atomic(folder / "first", "new"));
    EXPECT_TRUE(is_link(folder / "first"));
    EXPECT_EQ(must(read_file(folder / "dotfiles" / "real")), "new");
    EXPECT_EQ(fs::status(folder / "first").permissions(), owner_only);
}

TEST(FileSystem, RemovingATreeDoesNotFollowLinks) {
    const test::TempDir folder;
    must(create_folders(folder / "kept" / "inside"));
    must(create_folder(folder / "doomed"));
    fs::create_directory_symlink(folder / "kept", folder / "doomed" / "link");
    must(remove_tree(folder / "doomed"));
    EXPECT_FALSE(path_exists(folder / "doomed"));
    EXPECT_TRUE(is_folder(folder / "kept" / "inside"));
}

// A child in a mount namespace of its own, so that no mount outlives the test. A link to the file is no
// second route: it passes through the folder.
TEST(FileSystem, AFileMountedOnANameOfItsOwnIsSeenAsSuch) {
    const test::TempDir folder;
    must(write_file(folder / "file", ""));
    must(write_file(folder / "mount point", ""));
    fs::create_symlink(folder / "file", folder / "link");
    EXPECT_FALSE(must(file_names(folder / "link")).mounted_alone);

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child leaves only through `_exit`, so it neither runs the destructor of `folder` nor
    // goes on with the tests.
    if (child == 0) {
        // Mounts are made private first, since a shared one would pass the bind mount on to the
        // parent's namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount((folder / "file").c_str(), (folder / "mount point").c_str(), nullptr, MS_BIND, nullptr) !=
                0)
            ::_exit(2);
        const auto names = file_names(folder / "mount point");
        ::_exit(names && names->mounted_alone && !file_names(folder / "file")->mounted_alone ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 2 is a setup that was refused, 1 a wrong answer and 0 a success.
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "this user may not mount";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace hl::platform
