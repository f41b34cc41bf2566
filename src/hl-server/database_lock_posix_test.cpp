#include "hl-server/database_lock.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace hl::server
