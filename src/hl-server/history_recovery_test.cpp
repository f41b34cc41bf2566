/*
 * Recovers histories in a temporary folder, mostly from the records that a real migration leaves.
 * `start_with` fills the local and the roaming folder and lets the migration choose between them;
 * a test may then delete, damage or change something before it calls `recover_pending_history`.
 * The merged history shows the result, and the counts in the captured log show which merge brought
 * it about.
 */
#include "hl-server/history_recovery.h"

#include "hl-datastore/sqlite.h"
#include "hl-server/misplaced_dir.h"
#include "hl-server/recovery_sources.h"
#include "support/history.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;
namespace sqlite = datastore::sqlite;
using test::entries_named;
using test::History;
using test::history_in;
using test::must;

class HistoryRecovery : public testing::Test {
protected:
    // Leaves the record of a migration, or of the local folder having won.
    void start_with(const History& local, const History& roaming) {
        test::put_history(database, local);
        test::put_history(misplaced / "sqlite.db", roaming);
        // The local path comes back whether the roaming folder was moved there or lost. The
        // roaming path would mean that the migration had failed.
        ASSERT_EQ(migrate_misplaced_dir(folder, misplaced).path, folder);
    }

    sqlite::Connection connect() {
        return must(sqlite::Connection::open(database, sqlite::Access::ReadWrite));
    }

    std::optional<std::string> import_mark() {
        return must(connect().query_optional<std::string>(
            "SELECT value FROM key_value WHERE key = 'windows_python_recovery'"));
    }

    // The paths below are built from `dir` and from each other, so the order of these members
    // matters.
    test::TempDir dir;
    fs::path folder = dir / "local" / "server";
    fs::path database = folder / "sqlite.db";
    fs::path misplaced = dir / "roaming" / "server";
    test::LogCapture log;
};

TEST_F(HistoryRecovery, MergesWhatAMigrationSetAsideOnce) {
    // The roaming history is newer and is moved into place, so the database starts with 2 and 3.
    // Merging the local backup then adds 1 and skips 2.
    start_with({1, 2}, {2, 3});
    must(recover_pending_history(database, true));
    EXPECT_EQ(log.count("0 buckets created, 1 events inserted, 1 duplicates skipped"), 1U);
    EXPECT_EQ(import_mark(), "pending");

    // Plays the finished import and a user who deletes event 1, which the first recovery had
    // merged. The second recovery must undo neither.
    must(connect().execute_batch(
        "UPDATE key_value SET value = 'done'; DELETE FROM events WHERE starttime = 1000000000"));
    must(recover_pending_history(database, true));
    EXPECT_EQ(import_mark(), "done");
    EXPECT_EQ(history_in(database), (History{2, 3})) << "what the user has deleted since must not come back";
}

TEST_F(HistoryRecovery, MarksNoImportForAnotherProfile) {
    // The roaming history wins here too, so only the `false` below keeps the mark out.
    start_with({1}, {2});
    must(recover_pending_history(database, false));
    EXPECT_EQ(import_mark(), std::nullopt);
    EXPECT_EQ(history_in(database), (History{1, 2}));
}

TEST_F(HistoryRecovery, MergesARoamingHistoryThatLost) {
    // Now the local history is newer and stays. Its record is not that of a migration, so no mark
    // is written although one is asked for, and the roaming database is read at its original
    // place.
    start_with({2}, {1});
    must(recover_pending_history(database, true));
    EXPECT_EQ(import_mark(), std::nullopt);
    EXPECT_EQ(history_in(database), (History{1, 2}));
    EXPECT_EQ(history_in(misplaced / "sqlite.db"), History{1});
}

TEST_F(HistoryRecovery, RestoresALostDatabaseWithoutReplayingItsWriteAheadLog) {
    start_with({1}, {2});
    std::string stale_log;
    {
        auto connection = connect();
        must(connection.execute_batch("PRAGMA journal_mode = WAL; DELETE FROM events"));
        // Read while the connection is open, because SQLite removes the log when the last
        // connection closes cleanly.
        stale_log = must(platform::read_file(folder / "sqlite.db-wal"));
    }
    must(platform::remove_file(database));
    // The lost database's log, which deletes all events, now lies where SQLite would look for the
    // log of the restored one.
    test::put_file(folder / "sqlite.db-wal", stale_log);

    must(recover_pending_history(database, false));

    // The restore brings back event 1 from the local backup, and the merge of that backup finds it
    // as a duplicate. Had the old log been replayed, the event would be gone and the merge would
    // insert it again: 1 inserted, 0 duplicates.
    EXPECT_EQ(log.count("0 events inserted, 1 duplicates skipped"), 1U)
        << "the restored event must have survived";
    EXPECT_EQ(history_in(database), (History{1, 2}));
    const auto set_aside = entries_named(folder, "sqlite.db-wal.stale-");
    ASSERT_EQ(set_aside.size(), 1U);
    EXPECT_EQ(must(platform::read_file(set_aside.front())), stale_log);
}

TEST_F(HistoryRecovery, LeavesDamagedFilesForLater) {
    start_with({1}, {2});
    // Damages the local history where the migration put it. The roaming source must still be
    // merged, hence the single "History recovery from" line.
    test::put_file(entries_named(dir / "local", "server.pre-migration-").at(0) / "sqlite.db", "damaged");
    must(recover_pending_history(database, false));
    EXPECT_EQ(log.count("leaving it untouched for manual recovery"), 1U);
    EXPECT_EQ(log.count("History recovery from"), 1U);

    // With the database itself unreadable, recovery stops before it looks at any source, and the
    // file keeps its bytes.
    test::put_file(database, "damaged");
    must(recover_pending_history(database, true));
    EXPECT_EQ(log.count("automatic recovery deferred"), 1U);
    EXPECT_EQ(must(platform::read_file(database)), "damaged");
}

TEST_F(HistoryRecovery, IgnoresAnotherFoldersRecordAndFailsOnABrokenOne) {
    test::put_history(database, {1});
    test::put_history(misplaced / "sqlite.db", {2});
    // The record lies beside this folder but chose another one, so event 2 must not be merged.
    must(write_recovery_sources(local_wins_record_path(folder), {dir / "elsewhere", misplaced, misplaced}));
    // A leftover temporary file of a record is no record; if it were read, its broken content
    // would fail the recovery.
    test::put_file(dir / "local" / "server.recovery-pending-1.tmp-2", "{");
    must(recover_pending_history(database, true));
    EXPECT_EQ(history_in(database), History{1});

    // A record that cannot be read is an error, unlike a damaged database, which is only logged.
    test::put_file(local_wins_record_path(folder), R"({"chosen_database": "a", "roaming_backup": "b"})");
    EXPECT_THAT(test::error_of(recover_pending_history(database, true)),
                testing::HasSubstr("missing field `local_backup`"));
}

}  // namespace
}  // namespace hl::server
