/*
 * Tests the file and folder functions without calling any one system directly, each test in a
 * temporary folder of its own. Besides the results they look at what is left in the folder
 * afterwards, and at which kind of error comes back, since `create_folders` and `remove_tree`
 * themselves tell a missing path from other failures by `is_not_found`.
 */
#include "hl-platform/file_system.h"

#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::platform {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;

TEST(FileSystem, AnAtomicWriteCreatesOrReplacesAndLeavesNothingElse) {
    const test::TempDir folder;
    const auto path = folder / path_from_utf8("cönfig.toml");
    // The second text is shorter, so a tail of the first would show if the old content were
    // overwritten in place.
    for (const char* content : {"a long first text", "short"}) {
        must(write_file_atomic(path, content));
        EXPECT_EQ(must(read_text_file(path)), content);
        EXPECT_THAT(must(list_folder(folder.path())), ElementsAre(path));
    }
}

TEST(FileSystem, AnAtomicWriteThatFailsTakesItsTemporaryFileAway) {
    const test::TempDir folder;
    // A file cannot be renamed over this folder, so the write fails at its last step, when the
    // temporary file is already there.
    must(create_folders(folder / "taken" / "inside"));
    EXPECT_FALSE(write_file_atomic(folder / "taken", "text"));
    EXPECT_THAT(must(list_folder(folder.path())), ElementsAre(folder / "taken"));
}

TEST(FileSystem, TextMustBeUtf8) {
    const test::TempDir folder;
    // The byte 0xFF occurs nowhere in valid UTF-8.
    must(write_file(folder / "file", "\xFF"));
    EXPECT_EQ(error_of(read_text_file(folder / "file")).text(), "stream did not contain valid UTF-8");
}

TEST(FileSystem, FoldersAreCreatedListedMovedAndRemoved) {
    const test::TempDir folder;
    must(create_folders(folder / "a" / "b" / "c"));
    must(create_folders(folder / "a" / "b"));
    must(write_file(folder / "a" / "a", ""));
    EXPECT_TRUE(error_of(create_folder(folder / "a")).is_already_exists());
    // A file has the name, so the folder can be neither created nor found there.
    EXPECT_FALSE(create_folders(folder / "a" / "a"));
    EXPECT_FALSE(create_folders(folder / "a" / "a" / "below"));

    must(rename_path(folder / "a", folder / "z"));
    EXPECT_THAT(must(list_folder(folder / "z")), ElementsAre(folder / "z" / "a", folder / "z" / "b"));
    // Both sides are resolved, since the temporary folder may itself lie behind a link.
    EXPECT_EQ(must(canonical_path(folder / "z" / "b" / "..")), must(canonical_path(folder.path())) / "z");
    EXPECT_TRUE(error_of(list_folder(folder / "a")).is_not_found());

    must(remove_tree(folder / "z"));
    // The second removal finds nothing, which is a success, unlike for `remove_file` below.
    must(remove_tree(folder / "z"));
    EXPECT_FALSE(path_exists(folder / "z"));
    EXPECT_TRUE(error_of(remove_file(folder / "z")).is_not_found());
}

TEST(FileSystem, AFileCountsItsHardLinks) {
    const test::TempDir folder;
    must(write_file(folder / "file", ""));
    EXPECT_EQ(must(file_names(folder / "file")).hard_links, 1U);
    std::filesystem::create_hard_link(folder / "file", folder / "second");
    const FileNames names = must(file_names(folder / "file"));
    EXPECT_EQ(names.hard_links, 2U);
    EXPECT_FALSE(names.mounted_alone);
    EXPECT_TRUE(error_of(file_names(folder / "missing")).is_not_found());
}

// The identity stays with the file through a rename and a second name, which is what a lock named after it
// relies on.
TEST(FileSystem, AFileKeepsItsIdentityUnderEveryName) {
    const test::TempDir folder;
    must(create_folders(folder / "a"));
    must(create_folders(folder / "b"));
    must(write_file(folder / "a" / "file", ""));
    must(write_file(folder / "a" / "other", ""));
    const std::optional<FileIdentity> identity = must(file_identity(folder / "a" / "file"));
    ASSERT_TRUE(identity);
    // A neighbour in the same folder must differ, or the equalities below would prove nothing.
    EXPECT_NE(must(file_identity(folder / "a" / "other")), identity);

    std::filesystem::create_hard_link(folder / "a" / "file", folder / "a" / "second");
    EXPECT_EQ(must(file_identity(folder / "a" / "second")), identity);
    must(rename_path(folder / "a" / "file", folder / "b" / "file"));
    EXPECT_EQ(must(file_identity(folder / "b" / "file")), identity);
    EXPECT_TRUE(error_of(file_identity(folder / "a" / "file")).is_not_found());
}

}  // namespace
}  // namespace hl::platform
