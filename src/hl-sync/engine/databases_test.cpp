/*
 * Checks how a device's staging database is opened, each case in a fresh temporary folder: ids
 * that are refused, a database under the older name, leftovers beside a current one, and a file
 * that is no database. Which way an opening went is mostly read from the messages it logs, so
 * these tests depend on their wording too.
 */
#include "hl-sync/engine/databases.h"

#include "hl-platform/file_system.h"
#include "support/log_capture.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::sync {
namespace {

using test::error_of;
using test::must;
using testing::HasSubstr;

TEST(StagingDatabase, RefusesADeviceIdThatIsNoPlainNameBeforeCreatingAnything) {
    const test::TempDir temp;
    // The last id is built with its length, 3, since a plain literal would end at the zero byte
    // and test just "a". The absolute path is there because joining one to a folder with `/` drops
    // the folder.
    const std::string ids[] = {"",
                               ".",
                               "..",
                               "../out",
                               "a/b",
                               "a\\b",
                               "C:",
                               platform::path_bytes(temp / "absolute"),
                               std::string("a\0b", 3)};
    for (const std::string& id : ids) {
        EXPECT_THAT(error_of(open_staging_datastore(temp / "shared", id)),
                    HasSubstr("is not a plain folder name"));
    }
    // "shared" was not made beforehand, so an empty parent shows that the refusal precedes the
    // first folder. "../out" would land here as well.
    EXPECT_TRUE(must(platform::list_folder(temp.path())).empty());
}

TEST(StagingDatabase, TakesOverItsOlderNameWithWhatOnlyTheLogHolds) {
    const test::TempDir temp;
    // Stays open during the copy: when its last connection closes, SQLite normally moves the log
    // into the main file and deletes it, and there would be no "-wal" to read.
    DatabaseAccess running = must(open_staging_datastore(temp.path(), "running"));
    must(running.create_bucket({.id = "kept"}));
    must(platform::create_folder(temp / "dev"));
    for (const std::string suffix : {"", "-wal"}) {
        const std::string bytes = must(platform::read_file(temp / "running" / ("sync.db" + suffix)));
        must(platform::write_file(temp / "dev" / ("test.db" + suffix), bytes));
    }

    const test::LogCapture log;
    // SQLite looks for the log under the database's own name plus "-wal", so a log left behind as
    // "test.db-wal" would lose what it alone holds.
    must(must(open_staging_datastore(temp.path(), "dev")).get_bucket("kept"));
    EXPECT_EQ(log.count("Renamed legacy staging database"), 1U);
    EXPECT_EQ(log.count("Creating new database file"), 0U);
    EXPECT_FALSE(platform::path_exists(temp / "dev" / "test.db"));
}

TEST(StagingDatabase, LeavesLeftoversBesideACurrentOneAlone) {
    const test::TempDir temp;
    const test::LogCapture log;
    must(open_staging_datastore(temp.path(), "dev"));
    EXPECT_EQ(log.count("Creating new database file"), 1U);

    must(platform::write_file(temp / "dev" / "test.db-shm", ""));
    must(open_staging_datastore(temp.path(), "dev"));
    EXPECT_EQ(log.count("Found orphaned"), 1U);

    // These bytes are no database, so listing the buckets succeeds only if sync.db is the one
    // opened, although test.db is the larger.
    must(platform::write_file(temp / "dev" / "test.db", std::string(500'000, 'x')));
    must(must(open_staging_datastore(temp.path(), "dev")).get_buckets());
    EXPECT_EQ(log.count("exist; using sync.db and leaving test.db and its sidecars untouched"), 1U);
    EXPECT_EQ(log.count("test.db is larger than sync.db (500000 vs "), 1U);
    EXPECT_TRUE(platform::path_exists(temp / "dev" / "test.db"));
}

// As on a full disk, a store that cannot be opened must say why, and not later that its worker is gone.
TEST(StagingDatabase, FailsWithTheReasonWhenTheStoreCannotBeOpened) {
    const test::TempDir temp;
    must(platform::create_folder(temp / "dev"));
    must(platform::write_file(temp / "dev" / "sync.db", std::string(100, 'x')));
    const std::string error = error_of(open_staging_datastore(temp.path(), "dev"));
    EXPECT_THAT(error, HasSubstr("Failed to open staging database "));
    EXPECT_THAT(error, HasSubstr("file is not a database"));
}

}  // namespace
}  // namespace hl::sync
