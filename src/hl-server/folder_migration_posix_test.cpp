/*
 * A folder tree that holds a symbolic link fails the migration with an error about that link, and
 * nothing named after the target appears.
 */
#include "hl-server/folder_migration.h"
#include "support/history.h"
#include "support/temp_dir.h"

namespace hl::server {
namespace {

TEST(Migration, RefusesAFolderThatHoldsALink) {
    const test::TempDir dir;
    test::put_file(dir / "misplaced" / "nested" / "file");
    // The link leads to a regular file beside it, so it is refused for being a link, not for
    // dangling.
    std::filesystem::create_symlink("file", dir / "misplaced" / "nested" / "link");
    EXPECT_THAT(test::error_of(migrate_folder(dir / "target", dir / "misplaced", plain_file_copy)).text(),
                testing::EndsWith("link is not a regular file or dir"));
    EXPECT_THAT(test::entries_named(dir.path(), "target"), testing::IsEmpty());
}

}  // namespace
}  // namespace hl::server
