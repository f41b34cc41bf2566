/*
 * Runs recovery between two real database files and compares the summary with what the target then
 * holds. The tests cover a merge and its repetition, files with an old schema, sources whose
 * content cannot be understood, and failures of the backup or of reading. In the last two groups
 * the target must end up with the rows it started with.
 */
#include "hl-datastore/recovery.h"

#include "hl-datastore/fixture_test.h"

namespace hl::datastore {
namespace {

class Recovery : public testing::Test {
protected:
    Recovery() { target.create({bucket_with("b", "1..2 a | 3..4 a")}); }

    Result<RecoverySummary> recover(std::string_view key, std::string_view backup = "backup.db") const {
        return recover_history(target.path(), source.path(), target.sibling(backup), key);
    }

    // The empty `key_value` table shows that no marker was left, so the same key can be tried
    // again.
    void expect_target_unchanged() const {
        EXPECT_EQ(target.text("SELECT group_concat(name) FROM buckets"), "b");
        EXPECT_EQ(target.number("SELECT count(*) FROM events"), 2);
        EXPECT_EQ(target.number("SELECT count(*) FROM key_value"), 0);
    }

    const test::LogCapture log;
    const DatabaseFile target;
    const DatabaseFile source;
};

TEST_F(Recovery, AddsWhatIsMissingOnceForEachKeyAfterABackup) {
    Bucket added = bucket_with("new", "5..6 a | 5..6 a");
    added.created = second(7);
    source.create({bucket_with("b", "3..4.000000001 a | 1..2 a | 1..2 b"), added});

    // Of the five events three are new: the one that ends a nanosecond later, "b", and one of the
    // twins in "new". The other twin and `1..2 a` are the two duplicates.
    EXPECT_EQ(recover("first"), (RecoverySummary{1, 3, 2}));
    EXPECT_EQ(recover("first", "unneeded.db"), RecoverySummary());
    EXPECT_FALSE(platform::path_exists(target.sibling("unneeded.db")));
    // A new key lets the same source in again, but now all five events are recognised.
    EXPECT_EQ(recover("second", "second.db"), (RecoverySummary{0, 0, 5}));

    const auto store = target.open();
    EXPECT_EQ(events_in(store, "b"), "#2 3..4 a | #3 3..4.000000001 a | #1 1..2 a | #4 1..2 b");
    EXPECT_EQ(events_in(store, "new"), "#5 5..6 a");
    EXPECT_EQ(must(store.get_bucket("new")).created, second(7));
    EXPECT_EQ(must(store.get_key_value("windows_recovery:first")), "done");
    EXPECT_EQ(events_in(DatastoreHandle::open(target.sibling("backup.db")), "b"), "#2 3..4 a | #1 1..2 a");
}

TEST_F(Recovery, UpgradesAnOldSourceInACopyAndAnOldTargetInPlace) {
    source.execute(kVersion1File);
    const std::string before = must(platform::read_file(source.path()));
    EXPECT_EQ(recover("old"), (RecoverySummary{1, 1, 0}));
    // Equal bytes show that the upgrade took place in the copy alone.
    EXPECT_EQ(must(platform::read_file(source.path())), before);

    // Here the old file is target and source at once: it is upgraded in place, and its one event
    // is a duplicate of itself.
    EXPECT_EQ(recover_history(source.path(), source.path(), source.sibling("backup.db"), "itself"),
              (RecoverySummary{0, 0, 1}));
    EXPECT_EQ(source.text("SELECT key FROM key_value"), "windows_recovery:itself");
}

TEST_F(Recovery, LeavesASourceThatItCannotUnderstandForAnotherTry) {
    source.create({bucket_with("a", "5..6"), bucket_with("z", "7..8")});
    // Valid JSON, but not an object. The damaged event is in "z" while "a" is whole, so the final
    // check also shows that no part of a merge remains.
    source.execute("UPDATE events SET data = '[]' WHERE id = 2");
    EXPECT_EQ(recover("key"), RecoverySummary());
    EXPECT_EQ(log.count("has unreadable event content (CorruptEvent(\"Corrupt event in bucket z: "), 1);

    // Now the buckets themselves cannot be read, so the source is given up before the merge
    // begins.
    source.execute("UPDATE buckets SET data = '[]'");
    EXPECT_EQ(recover("key", "second.db"), RecoverySummary());
    EXPECT_EQ(
        log.count(
            "is uninspectable (InternalError(\"Failed to parse bucket from SQLite, database is corrupt! "
            "Failed to parse data to JSON: "),
        1);
    expect_target_unchanged();
}

TEST_F(Recovery, FailsWithoutAFreshBackupOrAWholeSource) {
    source.create({bucket_with("a", "5..6"), bucket_with("z", bulky_events(500))});
    // A file in the backup's place stops the recovery and keeps its content.
    must(platform::write_file(target.sibling("taken.db"), "precious"));
    EXPECT_THAT(error_of(recover("key", "taken.db")), StartsWith("Database recovery failed: "));
    EXPECT_EQ(must(platform::read_file(target.sibling("taken.db"))), "precious");

    // Damage that makes reading fail is an error, unlike content that is read but not understood.
    source.damage_events();
    EXPECT_THAT(error_of(recover("key")),
                StartsWith("Database recovery failed: InternalError(\"Failed to read events"));
    auto damaged = must(sqlite::Connection::open(source.path(), sqlite::Access::ReadWrite));
    EXPECT_THAT(error_of(backup_database(damaged, source.sibling("copy.db"))),
                StartsWith("Backup quick_check failed: "));

    must(platform::write_file(source.sibling("text"), std::string(1000, 'x')));
    EXPECT_THAT(
        error_of(recover_history(target.path(), source.sibling("text"), target.sibling("third.db"), "key")),
        StartsWith("Database recovery failed: "));
    expect_target_unchanged();
}

}  // namespace
}  // namespace hl::datastore
