// A disk that fills and is freed again under the real store: SQLite's own file layer, with the writes of the
// write-ahead log refused while the disk is full.
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <system_error>

#include <fmt/ranges.h>

#include "hl-datastore/file_layer.h"
#include "hl-datastore/fixture_test.h"
#include "hl-datastore/privacy_filter.h"
#include "hl-datastore/replaced_methods.h"

namespace hl::datastore {
namespace {

// What a write of the log gets: SQLITE_OK passes it on.
std::atomic<int> refusal = SQLITE_OK;
constexpr int kWindowsDiskFull = 112;
// What the system is taken to have said of the last failure, while it is not 0.
std::atomic<int> system_error = 0;

int refusing_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset);

// The methods of SQLite's own files, each copy with its write replaced.
sqlite::ReplacedMethods wrapped_methods([](sqlite3_io_methods& methods) { methods.xWrite = refusing_write; });

int refusing_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    if (const int refused = refusal.load(); refused != SQLITE_OK) return refused;
    return wrapped_methods.original_of(file)->xWrite(file, data, amount, offset);
}

sqlite3_vfs* system_vfs = nullptr;

// SQLite's own files, the same in every way but the methods of the log.
int open_file(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    const int opened = system_vfs->xOpen(system_vfs, name, file, flags, out_flags);
    if (opened == SQLITE_OK && file->pMethods != nullptr && (flags & SQLITE_OPEN_WAL) != 0) {
        file->pMethods = wrapped_methods.over(file->pMethods);
    }
    return opened;
}

sqlite3_vfs& filling_vfs() {
    static sqlite3_vfs vfs = [] {
        // Over the store's own layer, which stays the default once this one is taken away again.
        sqlite::use_own_file_layer();
        system_vfs = sqlite3_vfs_find(nullptr);
        sqlite3_vfs copy = *system_vfs;
        copy.zName = "filling-disk";
        copy.xOpen = open_file;
        copy.xGetLastError = [](sqlite3_vfs*, int size, char* text) {
            if (const int error = system_error.load(); error != 0) return error;
            return system_vfs->xGetLastError(system_vfs, size, text);
        };
        return copy;
    }();
    return vfs;
}

// Every store opened while it lives writes through the wrapper.
class FillingVfs {
public:
    FillingVfs() { sqlite3_vfs_register(&filling_vfs(), 1); }
    ~FillingVfs() {
        refusal = SQLITE_OK;
        system_error = 0;
        sqlite3_vfs_register(system_vfs, 1);
    }
    FillingVfs(const FillingVfs&) = delete;
    FillingVfs& operator=(const FillingVfs&) = delete;
};

class FillingDisk : public testing::Test {
protected:
    FillingDisk() { must(store.create_bucket(bucket_with("b", "0..1 a"))); }
    // The disk has room again when the store closes.
    void TearDown() override { refusal = SQLITE_OK; }

    [[nodiscard]] std::int64_t stored() const { return file.number("SELECT count(*) FROM events"); }

    const FillingVfs vfs;  // first, so that the store opens through it
    const test::LogCapture log;
    const DatabaseFile file;
    const DatastoreHandle store = file.open();
};

std::vector<Event> event_at(std::int64_t second) {
    return events_from(fmt::format("{}..{} a", second, second + 1));
}

// Each write that the disk refuses fails and says why, and writes go on as soon as it has room again.
TEST_F(FillingDisk, FromAFailedCommitOnNoWriteIsAnsweredBeforeItIsCommitted) {
    // The batch that is open when the disk fills is lost, though answered: the cost of batching.
    for (std::int64_t second = 10; second < 110; ++second) must(store.insert_events("b", event_at(second)));
    refusal = SQLITE_FULL;
    must(store.insert_events("b", event_at(110)));

    const auto refused = [](auto response) { return error_of(std::move(response)).text; };
    // Stores each imported event, whatever the bucket holds.
    const auto add_all = [](std::vector<Event> chosen, std::vector<std::optional<Event>> imported) {
        chosen.clear();
        for (auto& event : imported) chosen.push_back(std::move(*event));
        return chosen;
    };
    const std::string full = "Failed to commit datastore transaction: database or disk is full";
    ASSERT_EQ(refused(store.insert_events("b", event_at(111))), full);
    EXPECT_EQ(log.count("Failed to commit datastore transaction (101 events lost): database or disk is full"),
              1);
    EXPECT_EQ(log.count("101 events that were answered as stored are lost, 101 events in all"), 1);
    EXPECT_EQ(store.lost_answered_writes().events, 101);
    for (std::int64_t second = 200; second < 400; second += 2) {
        ASSERT_EQ(refused(store.insert_events("b", event_at(second))), full);
        ASSERT_EQ(refused(store.heartbeat("b", event_at(second + 1)[0], 5)), full);
    }
    const auto imported = event_at(500);
    const auto import = store.merge_events("b", imported, {}, add_all);
    ASSERT_FALSE(import);
    EXPECT_EQ(import.error().error.text, full);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(store.lost_answered_writes().events, 101);
    EXPECT_EQ(events_in(store, "b"), "#1 0..1 a");

    refusal = SQLITE_OK;
    must(store.merge_events("b", event_at(600), {}, add_all));
    EXPECT_EQ(stored(), 2);
    // Once the disk has taken as much as a batch holds, writes are batched again.
    for (std::int64_t second = 700; second < 800; ++second) {
        must(store.insert_events("b", event_at(second)));
        ASSERT_EQ(stored(), second - 697);
    }
    must(store.heartbeat("b", event_at(900)[0], 5));
    EXPECT_EQ(stored(), 102);
    EXPECT_EQ(store.lost_answered_writes().events, 101);
}

// Some writes that find the disk full, as those of the log while a statement runs, are told as a mere I/O
// error, and only the system's code says why.
TEST_F(FillingDisk, AnIoErrorForWantOfRoomIsToldAsAFullDisk) {
    // The system's own code for a full disk, which is not the C library's everywhere.
    const int no_room = std::error_code(ENOSPC, std::system_category()) == std::errc::no_space_on_device
                            ? ENOSPC
                            : kWindowsDiskFull;
    const struct {
        int code;
        const char* told;
    } cases[] = {{no_room, "database or disk is full"}, {EIO, "disk I/O error"}};
    const test::TempDir folder;
    sqlite::Connection connection = must(sqlite::Connection::open(folder / "a.db", sqlite::Access::Create));
    // Too large for a small cache, so that the statement itself writes to the log.
    must(connection.execute_batch("PRAGMA journal_mode = WAL; PRAGMA cache_size = 10; CREATE TABLE big(x)"));
    for (const auto& [code, told] : cases) {
        must(connection.execute_batch("BEGIN"));
        refusal = SQLITE_IOERR_WRITE;
        system_error = code;
        EXPECT_EQ(error_of(connection.execute_batch("INSERT INTO big VALUES (zeroblob(1000000))")).message,
                  told);
        refusal = SQLITE_OK;
        system_error = 0;
        static_cast<void>(connection.execute_batch("ROLLBACK"));
    }
}

// The room that a failed commit leaves may take one small write though the disk is still full: that success
// does not bring back batches, whose next one would be lost though answered.
TEST_F(FillingDisk, OneWriteThatFitsDoesNotBringBackBatches) {
    must(store.insert_events("b", event_at(10)));
    refusal = SQLITE_FULL;
    must(store.insert_events("b", event_at(20)));
    must(store.heartbeat("b", event_at(30)[0], 5));
    EXPECT_FALSE(store.force_commit());
    refusal = SQLITE_OK;
    must(store.insert_events("b", event_at(40)));
    refusal = SQLITE_FULL;
    EXPECT_FALSE(store.insert_events("b", event_at(50)));
    EXPECT_FALSE(store.heartbeat("b", event_at(60)[0], 5));
    refusal = SQLITE_OK;
    EXPECT_EQ(store.lost_answered_writes().events, 3);
    EXPECT_EQ(events_in(store, "b"), "#2 40..41 a | #1 0..1 a");
}

// SQLite keeps the transaction after a COMMIT that fails for a reason such as a lock that is held elsewhere.
// What it holds was answered, and is committed once the commit succeeds; a write that was told of the failure
// is taken out, so that trying it again stores it once.
TEST_F(FillingDisk, ATransactionThatSqliteKeepsIsCommittedLater) {
    must(store.heartbeat("b", event_at(10)[0], 5));
    must(store.insert_events("b", event_at(20)));
    refusal = SQLITE_BUSY;
    EXPECT_THAT(error_of(store.force_commit()).text, StartsWith("Failed to commit datastore transaction: "));
    EXPECT_THAT(error_of(store.insert_events("b", event_at(30))).text,
                StartsWith("Failed to commit datastore transaction: "));
    EXPECT_THAT(error_of(store.heartbeat("b", event_at(20)[0], 15)).text,
                StartsWith("Failed to commit datastore transaction: "));
    EXPECT_EQ(log.count("keeping it to try again (2 events uncommitted)"), 3);
    EXPECT_EQ(stored(), 1);

    refusal = SQLITE_OK;
    must(store.insert_events("b", event_at(30)));
    EXPECT_EQ(file.text("SELECT group_concat(starttime / 1000000000, ' ') FROM events"), "0 10 20 30");
    EXPECT_EQ(store.lost_answered_writes().events, 0);
}

constexpr std::string_view kFailedCommit = "Failed to commit datastore transaction: ";

std::string drop_rule(std::string_view pattern) {
    return fmt::format(R"([{{"enabled":true,"field":"v","pattern":"{}","action":"drop"}}])", pattern);
}

// What the rules let through of events whose data are these words.
std::string kept_of(const DatastoreHandle& store, std::string_view words) {
    std::vector<Event> events;
    for (const std::string_view word : split(words, " "))
        events.push_back(event_from(fmt::format("0..1 {}", word)));
    std::vector<std::string> kept;
    for (const Event& event : must(store.insert_events("b", std::move(events))))
        kept.push_back(*event.data->find("v")->as_string());
    return fmt::format("{}", fmt::join(kept, " "));
}

// The rules decide what is stored from then on: a change of them that was answered holds after a failed
// commit, and every write that is lost though answered counts, whatever its kind.
TEST_F(FillingDisk, APrivacyRuleIsCommittedBeforeItIsAnsweredAndEveryLostWriteCounts) {
    must(
        store.create_bucket(Bucket{.id = "s", ._type = "general.stopwatch", .client = "c", .hostname = "h"}));
    for (std::int64_t second = 10; second < 15; ++second) must(store.insert_events("b", event_at(second)));
    must(store.force_commit());
    must(store.set_key_value(kPrivacyFiltersKey, drop_rule("bank")));
    for (const Event& event : must(store.get_events("b", {}, EventReadMode::Raw, nullptr))) {
        if (*event.id > 1) must(store.delete_events_by_id("b", std::array{*event.id}));
    }
    must(store.delete_key_value("settings.absent"));  // changes nothing, and so loses nothing
    must(store.set_key_value("settings.x", "1"));

    refusal = SQLITE_FULL;
    EXPECT_THAT(error_of(store.insert_events("s", event_at(20))).text, StartsWith(kFailedCommit));
    refusal = SQLITE_OK;
    EXPECT_EQ(kept_of(store, "my-bank-2 other"), "other");
    EXPECT_EQ(must(store.get_key_value(kPrivacyFiltersKey)), drop_rule("bank"));
    EXPECT_EQ(error_of(store.get_key_value("settings.x")).kind, DatastoreError::Kind::NoSuchKey);
    EXPECT_EQ(store.lost_answered_writes(), (WriteCount{.deletions = 5, .settings = 1}));
    EXPECT_EQ(
        log.count("5 event deletions and 1 setting change that were answered as stored are lost, 5 event "
                  "deletions and 1 setting change in all"),
        1);
}

// Whether SQLite rolls the transaction back or keeps it, a rule that the user was told is not in force is
// not.
TEST_F(FillingDisk, APrivacyRuleThatCannotBeCommittedIsRefusedAndNotInForce) {
    for (const int refused : {SQLITE_FULL, SQLITE_BUSY}) {
        const DatabaseFile each;
        const DatastoreHandle rules_store = each.open();
        must(rules_store.create_bucket(bucket_with("b")));
        must(rules_store.set_key_value(kPrivacyFiltersKey, drop_rule("bank")));
        refusal = refused;
        EXPECT_THAT(error_of(rules_store.set_key_value(kPrivacyFiltersKey, drop_rule("my"))).text,
                    StartsWith(kFailedCommit))
            << refused;
        EXPECT_THAT(error_of(rules_store.delete_key_value(kPrivacyFiltersKey)).text,
                    StartsWith(kFailedCommit))
            << refused;
        refusal = SQLITE_OK;
        EXPECT_EQ(kept_of(rules_store, "my-1 my-bank-2"), "my-1") << refused;
        EXPECT_EQ(must(rules_store.get_key_value(kPrivacyFiltersKey)), drop_rule("bank")) << refused;
    }
}

// A write whose reply waits for its commit is told that it failed, though SQLite may keep its transaction: it
// must not be committed with the next one, or a client that tries it again has it twice.
TEST_F(FillingDisk, AWriteThatWaitsForTheFirstCommitThatFailsIsNotKeptForTheNext) {
    // Alone in its transaction, or after writes that were answered and stay in it.
    for (const bool answered_before : {false, true}) {
        const DatabaseFile each;
        const DatastoreHandle watch = each.open();
        must(watch.create_bucket(bucket_with("b")));
        must(watch.create_bucket(
            Bucket{.id = "s", ._type = "general.stopwatch", .client = "c", .hostname = "h"}));
        if (answered_before) must(watch.insert_events("b", event_at(5)));
        refusal = SQLITE_BUSY;
        EXPECT_THAT(error_of(watch.insert_events("s", event_at(10))).text, StartsWith(kFailedCommit));
        EXPECT_THAT(error_of(watch.heartbeat("s", event_at(20)[0], 0)).text, StartsWith(kFailedCommit));
        refusal = SQLITE_OK;
        must(watch.insert_events("s", event_at(10)));
        must(watch.heartbeat("s", event_at(20)[0], 0));
        EXPECT_EQ(each.text("SELECT group_concat(starttime / 1000000000, ' ') FROM events"),
                  answered_before ? "5 10 20" : "10 20");
        EXPECT_EQ(watch.lost_answered_writes(), WriteCount());
    }
}

// A stop cannot wait for the disk: what it cannot commit is lost, and counted as such.
TEST_F(FillingDisk, AStopThatCannotCommitCountsWhatWasAnswered) {
    must(store.heartbeat("b", event_at(10)[0], 5));
    must(store.insert_events("b", event_at(20)));
    refusal = SQLITE_BUSY;
    EXPECT_FALSE(store.close());
    EXPECT_EQ(store.lost_answered_writes().events, 2);
    refusal = SQLITE_OK;
    EXPECT_EQ(stored(), 1);
}

}  // namespace
}  // namespace hl::datastore
