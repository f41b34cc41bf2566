#include "hl-datastore/close_mark.h"

#include "hl-datastore/fixture_test.h"
#include "hl-datastore/integrity.h"
#include "hl-datastore/orphaned_log.h"
#include "hl-datastore/recovery.h"

namespace hl::datastore {
namespace {

namespace fs = std::filesystem;

fs::path log_of(fs::path database) {
    return database += "-wal";
}

// The files as a kill leaves them, or as a move of the database alone does.
void copy_database(const fs::path& from, const fs::path& to, bool with_log) {
    must(platform::write_file(to, must(platform::read_file(from))));
    if (with_log) must(platform::write_file(log_of(to), must(platform::read_file(log_of(from)))));
}

bool has_bucket(const fs::path& database) {
    const auto store = DatastoreHandle::open(database);
    const bool found = store.get_bucket("b").has_value();
    store.close();
    return found;
}

TEST(CloseMark, AFileWithoutTheLogOfItsLastCommitsIsRefusedUntilItWasClosed) {
    const DatabaseFile file;
    const auto store = file.open();
    must(store.create_bucket(bucket_with("b", "1..2 a")));
    EXPECT_TRUE(is_marked_open(file.path()));

    const fs::path alone = file.sibling("alone.db");
    copy_database(file.path(), alone, false);
    const std::string bytes = must(platform::read_file(alone));
    const std::string reason = fmt::format(
        "it was not closed, and the write-ahead log that holds its last writes is not beside it: it was "
        "moved "
        "or copied without its -wal. Put that -wal (from the folder that it came from) beside it as {0} and "
        "start again; to serve it without those writes, create an empty file {0} and start again",
        log_of(alone));
    EXPECT_EQ(error_of(refuse_database_without_its_log(alone)), reason);
    EXPECT_EQ(error_of(DatastoreHandle::open(alone).wait_until_open()), reason);
    EXPECT_EQ(must(platform::read_file(alone)), bytes);
    EXPECT_FALSE(platform::path_exists(log_of(alone)));
    // Those who only read take the file as it is.
    for (const DatastoreOpenMode mode : {DatastoreOpenMode::ReadOnly, DatastoreOpenMode::Reader}) {
        const fs::path copy = file.sibling(fmt::format("read-{}.db", static_cast<int>(mode)));
        copy_database(file.path(), copy, false);
        EXPECT_TRUE(spawn_datastore_worker(mode, copy).wait_until_open());
    }
    // A log beside it, even an empty one, is what SQLite recovers from.
    must(platform::write_file(log_of(alone), ""));
    EXPECT_TRUE(refuse_database_without_its_log(alone));
    const fs::path killed = file.sibling("killed.db");
    copy_database(file.path(), killed, true);
    EXPECT_TRUE(has_bucket(killed));

    store.close();
    EXPECT_FALSE(is_marked_open(file.path()));
    EXPECT_FALSE(platform::path_exists(log_of(file.path())));
    const fs::path closed = file.sibling("closed.db");
    copy_database(file.path(), closed, false);
    EXPECT_TRUE(has_bucket(closed));
}

// A killed server's file says "open", and its log is all that holds its last commits.
TEST(CloseMark, OtherWritersLeaveTheLogOfAnOpenFileAndAWholeCopyIsClosed) {
    const DatabaseFile file;
    const auto store = file.open();
    must(store.create_bucket(bucket_with("b", "1..2 a")));
    const fs::path killed = file.sibling("killed.db");
    copy_database(file.path(), killed, true);
    const fs::path alone = file.sibling("alone.db");
    copy_database(file.path(), alone, false);
    store.close();

    const fs::path backup = file.sibling("backup.db");
    {
        auto source = must(sqlite::Connection::open(killed, sqlite::Access::ReadOnly));
        must(backup_database(source, backup));
    }
    EXPECT_FALSE(is_marked_open(backup));
    EXPECT_TRUE(must(check_database_file(killed)));
    EXPECT_TRUE(platform::path_exists(log_of(killed)));
    EXPECT_TRUE(refuse_database_without_its_log(killed));
    EXPECT_TRUE(has_bucket(killed));
    // The log that SQLite creates for a file without its own is no stand-in for that one.
    EXPECT_TRUE(must(check_database_file(alone)));
    EXPECT_FALSE(platform::path_exists(log_of(alone)));
    EXPECT_FALSE(refuse_database_without_its_log(alone));
}

}  // namespace
}  // namespace hl::datastore
