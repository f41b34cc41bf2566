// A full disk, made with a limit on the size of files.
#include <sys/resource.h>

#include "hl-base/scope_exit.h"
#include "hl-datastore/fixture_test.h"
#include "hl-datastore/privacy_filter.h"
#include "hl-platform/process.h"

namespace hl::datastore {
namespace {

// Until the result is gone, the write-ahead log cannot grow.
auto fill_disk(const DatabaseFile& file) {
    platform::prepare_process();
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit full = before;
    full.rlim_cur = std::filesystem::file_size(file.sibling("sqlite.db-wal"));
    setrlimit(RLIMIT_FSIZE, &full);
    return ScopeExit([before] { setrlimit(RLIMIT_FSIZE, &before); });
}

class FullDisk : public testing::Test {
protected:
    FullDisk() {
        must(store.set_key_value(kPrivacyFiltersKey, R"([[true,null,"v","secret","drop",null]])"));
        must(store.create_bucket(bucket_with("b", "0..1 a")));
    }

    void expect_nothing_but_what_was_committed(std::uint64_t failed_commits = 1) const {
        EXPECT_EQ(store.failed_commits(), failed_commits);
        EXPECT_THAT(bucket_ids(store), ElementsAre("b"));
        EXPECT_EQ(must(store.get_bucket("b")).metadata.end, second(1));
        EXPECT_THAT(must(store.insert_events("b", events_from("0..1 secret"))), IsEmpty());
        EXPECT_EQ(notation({must(store.heartbeat("b", event_from("4..4 a"), 5))}), "#1 0..4 a");
        must(store.force_commit());
        EXPECT_EQ(file.number("SELECT sum(endtime) FROM events"), 4 * kNanosPerSecond);
    }

    const test::LogCapture log;
    const DatabaseFile file;
    const DatastoreHandle store = file.open();
};

TEST_F(FullDisk, AFailedCommitIsReportedAndLeavesNoPhantoms) {
    must(store.heartbeat("b", event_from("3..100 lost"), 5));
    must(store.heartbeat("b", event_from("3..100 a"), 5));
    {
        const auto full = fill_disk(file);
        // A change of the rules is committed before it is answered, and takes the batch before it along.
        EXPECT_THAT(error_of(store.delete_key_value(kPrivacyFiltersKey)).text,
                    StartsWith("Failed to commit datastore transaction: "));
        EXPECT_THAT(error_of(store.create_bucket(bucket_with("phantom"))).text,
                    StartsWith("Failed to commit datastore transaction: "));
    }
    EXPECT_EQ(
        log.count("ERROR hl_datastore::worker: Failed to commit datastore transaction (2 events lost): "), 1);
    expect_nothing_but_what_was_committed(2);
}

TEST_F(FullDisk, ATransactionThatSqliteGivesUpCountsAsAFailedCommit) {
    must(store.heartbeat("b", event_from("3..100 a"), 5));
    {
        const auto full = fill_disk(file);
        // More than SQLite holds in memory, so that it has to write before the commit.
        EXPECT_THAT(error_of(store.create_bucket(bucket_with("phantom", bulky_events(10'000)))).text,
                    StartsWith("Failed to insert event: "));
    }
    // The heartbeat that was answered has a commit of its own before the import, which fails as well.
    EXPECT_EQ(
        log.count("ERROR hl_datastore::worker: Failed to commit datastore transaction (1 events lost): "), 1);
    expect_nothing_but_what_was_committed(2);
}

}  // namespace
}  // namespace hl::datastore
