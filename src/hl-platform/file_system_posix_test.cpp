#include "hl-platform/file_system.h"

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
    must(write_file_atomic(folder / "first", "old"));
    const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(folder / "dotfiles" / "real", owner_only);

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

}  // namespace
}  // namespace hl::platform
