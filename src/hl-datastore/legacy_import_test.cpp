/*
 * Opens stores with the legacy import switched on and compares their contents and log lines with a
 * small legacy file. The fixture builds that file, and `start` opens the datastore on a second
 * file, which runs the import when it is due. Calls of `start` within a test use the same two
 * files, so a later one meets what the earlier ones left.
 */
#include "hl-datastore/fixture_test.h"

namespace hl::datastore {
namespace {

class LegacyImport : public testing::Test {
protected:
    // Bucket 7 has two events that try the conversions: the first has a negative duration and
    // reads as 5..4, the second is 02:00:10 at +02:00, thus second 10 in UTC, and its 2.5e-9
    // seconds round to 3ns. Bucket 8 has no events and no creation time.
    LegacyImport() {
        legacy.execute(R"(
            CREATE TABLE bucketmodel (key INTEGER, id, type, client, hostname, created);
            CREATE TABLE eventmodel (bucket_id, timestamp, duration, datastr);
            INSERT INTO bucketmodel VALUES (7, 'b', 't', 'c', 'h', '1970-01-01T00:00:09'), (8, 'empty', 't', 'c', 'h', NULL);
            INSERT INTO eventmodel VALUES (7, '1970-01-01 00:00:05+00:00', -1, '{"v": "a"}'),
                                          (7, '1970-01-01 02:00:10.000000+02:00', 2.5e-9, '{"v": "b"}');)");
    }

    [[nodiscard]] DatastoreHandle start(bool force = false) const {
        return DatastoreHandle::new_with_options(
            file.path(),
            {.legacy_db_path = legacy.path(), .legacy_import = true, .force_legacy_import = force});
    }

    const test::LogCapture log;
    const DatabaseFile legacy;
    const DatabaseFile file;
};

TEST_F(LegacyImport, FillsANewDatabaseAndSkipsFaultyRows) {
    // The four rows fail in turn on the duration, on data that is not an object, on the missing
    // offset and on the NULL timestamp. Each must leave its own warning and cost no other row.
    legacy.execute(R"(INSERT INTO eventmodel VALUES (7, '1970-01-01 00:00:01Z', 1e300, '{}'),
        (7, '1970-01-01 00:00:01Z', 1, 'null'), (7, '1970-01-01 00:00:01', 1, '{}'), (7, NULL, 1, '{}'))");
    const auto store = start();
    EXPECT_THAT(bucket_ids(store), ElementsAre("b", "empty"));
    EXPECT_EQ(events_in(store, "b"), "#1 10..10.000000003 b | #2 5..4 a");
    EXPECT_EQ(must(store.get_bucket("b")).created, second(9));
    EXPECT_EQ(log.count("Imported legacy bucket 'b' (2 events)"), 1);
    for (const char* warning :
         {"Skipping event with invalid duration 1000", "Unable to parse JSON data in event from bucket b\\n",
          "Timestamp string 1970-01-01T00:00:01: ", "Corrupt event in bucket b: "}) {
        EXPECT_EQ(log.count(fmt::format("WARN hl_datastore::legacy_import::import: {}", warning)), 1)
            << warning;
    }
}

TEST_F(LegacyImport, RunsOnAnExistingDatabaseOnlyByForceAndAddsNothingTwice) {
    // The store already has one of the two legacy events. Without force not even the bucket
    // "empty" is added; the first forced run adds the event at 5, and the second finds both
    // present.
    file.create({bucket_with("b", "10..10.000000003 b")});
    EXPECT_THAT(bucket_ids(start()), ElementsAre("b"));
    EXPECT_EQ(log.count("Datastore was already initialized, skipping legacy import"), 1);

    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(events_in(start(true), "b"), "#1 10..10.000000003 b | #2 5..4 a");
    EXPECT_EQ(
        log.count("Bucket 'b' already existed; merged 1 new event(s), skipped 1 already-present event(s)"),
        1);
    EXPECT_EQ(
        log.count("Bucket 'b' already existed; merged 0 new event(s), skipped 2 already-present event(s)"),
        1);
}

TEST_F(LegacyImport, AnOwedImportStaysOwedUntilItSucceedsWhole) {
    // This first open creates the database, so it is no longer new. The later starts do not use
    // force either, so it is the pending marker that makes the import run.
    must(file.open().set_key_value("windows_python_recovery", "pending"));
    // The store refuses an event in the year 2300. It belongs to "empty", yet "b" must be gone as
    // well, which shows that the rollback covers the whole import and leaves the marker pending.
    legacy.execute("INSERT INTO eventmodel VALUES (8, '2300-01-01 00:00:00Z', 1, '{}')");
    EXPECT_THAT(bucket_ids(start()), IsEmpty());
    EXPECT_EQ(log.count("Failed to import legacy database: Import(\"Failed to insert events to bucket "
                        "'empty': InvalidEvent("),
              1);
    EXPECT_EQ(log.count("ERROR hl_datastore::worker: Failed to do legacy import (rolling back): ()"), 1);
    EXPECT_EQ(file.text("SELECT value FROM key_value"), "pending");

    legacy.execute("DELETE FROM eventmodel WHERE bucket_id = 8");
    EXPECT_THAT(bucket_ids(start()), ElementsAre("b", "empty"));
    EXPECT_EQ(file.text("SELECT value FROM key_value"), "done");
}

TEST_F(LegacyImport, AFileThatIsUnfitOrMissingDoesNotStopTheStart) {
    legacy.execute("DROP TABLE bucketmodel");
    // The failed import is logged, and the store still opens, without buckets.
    EXPECT_THAT(bucket_ids(start()), IsEmpty());
    EXPECT_EQ(log.count(R"(Failed to import legacy database: SQLPrepareError("no such table: bucketmodel"))"),
              1);

    // An empty file beside a log that holds writes, which opening it would throw away.
    must(platform::write_file(legacy.path(), ""));
    must(platform::write_file(legacy.path().string() + "-wal", std::string(4000, 'w')));
    // Force makes the import run whatever the first start left behind. The log file must keep its
    // 4000 bytes, which shows that the refusal came before SQLite opened the database.
    EXPECT_THAT(bucket_ids(start(true)), IsEmpty());
    EXPECT_EQ(log.count("Failed to import legacy database: Import(\"Unable to open legacy db file at "), 1);
    EXPECT_EQ(must(platform::read_file(legacy.path().string() + "-wal")), std::string(4000, 'w'));

    must(platform::remove_file(legacy.path()));
    EXPECT_THAT(bucket_ids(start(true)), IsEmpty());
    EXPECT_EQ(log.count("No legacy database found at "), 1);
    // Looking for the legacy file must not create it.
    EXPECT_FALSE(platform::path_exists(legacy.path()));
}

}  // namespace
}  // namespace hl::datastore
