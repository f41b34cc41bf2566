/*
 * Runs the datastore worker against database files and compares what its callers are told with
 * what the file holds. Writes gather in an open transaction, so many checks turn on when it is
 * committed: by event count, by interval, by a durable operation, before a long request or at a
 * stop. Counts are read from outside the worker, while a request made through a handle waits for
 * the worker's reply and so puts the two threads in order. Later tests cover starts that fail or
 * wait for a lock, a damaged page, a second connection and many threads sharing one store.
 */
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "hl-datastore/fixture_test.h"
#include "hl-datastore/worker.h"

namespace hl::datastore {
namespace {

// Compared whole where the worker must already have ended. A request that may still have been
// queued at that moment is checked only for the words "datastore worker".
constexpr const char* kGone =
    R"(InternalError("Failed to send request, datastore worker is gone: SendError"))";

// A commit that follows a reply is over when the next request has been answered.
std::int64_t committed_events(const DatabaseFile& file, const DatastoreHandle& store) {
    must(store.get_buckets());
    return file.number("SELECT count(*) FROM events");
}

// The count has to go above 100: the insert brings it to 100 and the file still shows 0, then the
// heartbeat makes it 101 and all 101 appear together.
TEST(Worker, CommitsAfterMoreThanAHundredEvents) {
    const DatabaseFile file;
    const auto store = file.open();
    must(store.create_bucket(bucket_with("general.stopwatch")));
    must(store.insert_events("general.stopwatch", bulky_events(100)));
    EXPECT_EQ(committed_events(file, store), 0);
    // With 0 as its last argument the heartbeat is stored as an event of its own. Merged into an
    // earlier event, it would leave the total at 100 and nothing would be committed.
    must(store.heartbeat("general.stopwatch", event_from("200..200"), 0));
    EXPECT_EQ(committed_events(file, store), 101);
}

TEST(Worker, CommitsAfterARequestOnceTheIntervalHasPassed) {
    const DatabaseFile file;
    file.create({bucket_with("b")});
    // A zero interval makes a commit due after whichever request comes first. The single event is
    // far below the count that would cause one by itself.
    const auto store = DatastoreHandle::new_with_options(file.path(), {.commit_interval = {}});
    must(store.insert_events("b", events_from("0..1")));
    EXPECT_EQ(committed_events(file, store), 1);
}

// A crash after the last write of a burst must not take events of any age with it.
TEST(Worker, CommitsOnceTheIntervalHasPassedThoughNoRequestFollows) {
    const DatabaseFile file;
    file.create({bucket_with("b")});
    // The bucket is in the file before the store opens, so the insert is the only change and the
    // 20 ms interval the only thing left that can commit it.
    const auto store =
        DatastoreHandle::new_with_options(file.path(), {.commit_interval = std::chrono::milliseconds(20)});
    must(store.insert_events("b", events_from("0..1")));
    // Read from outside, so that no request reaches the worker.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline only bounds the wait. If no commit comes, the loop ends with the count still at
    // 0 and the check below it fails.
    while (file.number("SELECT count(*) FROM events") == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(file.number("SELECT count(*) FROM events"), 1);
}

TEST(Worker, ADurableOperationHasCommittedWhenItReturns) {
    const DatabaseFile file;
    // Both buckets are there for later steps: "watch" has the hostname "unknown" for
    // migrate_hostname to replace, and the type general.stopwatch, for which a write of one event
    // is expected to commit at once. The first test's bucket bears that name as its id, and its
    // 100 events stay uncommitted.
    file.create({bucket_with("b"), {.id = "watch", ._type = "general.stopwatch", .hostname = "unknown"}});
    const auto store = file.open();
    // The order matters. The bucket "c" must exist to be renamed, its new name gives the merge a
    // legacy bucket to work on, and the delete then needs the bucket "hl-watcher-android" to be
    // there. The close comes last because the store serves nothing after it.
    const std::function<void()> operations[] = {
        [&] { must(store.create_bucket(bucket_with("c"))); },
        [&] { must(store.rename_bucket("c", "hl-watcher-android-test")); },
        [&] { must(store.merge_legacy_android_buckets()); },
        [&] { must(store.delete_bucket("hl-watcher-android")); },
        [&] { must(store.migrate_hostname("host")); },
        [&] { must(store.insert_events("watch", events_from("0..1"))); },
        [&] { must(store.heartbeat("watch", event_from("1..2"), 0)); },
        [&] { must(store.delete_events_by_id("watch", {})); },
        [&] { must(store.set_key_value_commit("other", "1")); },
        [&] { must(store.set_key_value_field("other", "a", 1)); },
        [&] { must(store.force_commit()); },
        [&] { store.close(); },
    };
    int done = 0;
    for (const auto& operation : operations) {
        SCOPED_TRACE(done);
        // A plain set_key_value does not commit, so the new row marks the open transaction. In the
        // first round step0 is written and the file still counts 0; once create_bucket has
        // returned it must count 1. The increment in the last check also picks the key of the next
        // round, step1.
        must(store.set_key_value(fmt::format("step{}", done), ""));
        EXPECT_EQ(file.number("SELECT count(*) FROM key_value WHERE key LIKE 'step%'"), done);
        operation();
        EXPECT_EQ(file.number("SELECT count(*) FROM key_value WHERE key LIKE 'step%'"), ++done);
    }
}

// One event in the bucket "b", which the worker has not committed yet.
void answer_a_write(DatastoreWorker& worker) {
    // This goes to the store directly instead of through a handle, so the request itself has to
    // add its event to the worker's count of uncommitted ones.
    must(worker.send_request([](WorkerState& state) {
        state.uncommitted_events += 1;
        return state.store.insert_events("b", events_from("0..1 answered"));
    }));
}

// An import can take longer than a stop waits for the worker, and the process then ends with what the file
// holds. The request here stands in for an import, which a test could not hold up.
TEST(Worker, WhileALongRequestRunsTheFileHoldsWhatWasAnsweredBeforeIt) {
    const DatabaseFile file;
    file.create({bucket_with("b")});
    // With an interval of an hour and a single event, neither time nor number can bring about a
    // commit. What the file holds below is therefore due to the announced length of the next
    // request.
    DatastoreWorker worker(DatastoreOpenMode::File, file.path(), {.commit_interval = std::chrono::hours(1)});
    answer_a_write(worker);

    // Both promises are declared before the future of the async call, whose destructor waits for
    // the call to end, so they outlive the request that uses them.
    std::promise<void> started;
    std::promise<void> finish;
    auto import = std::async(std::launch::async, [&] {
        return worker.send_request(
            [&](WorkerState&) -> DatastoreResponse<> {
                started.set_value();
                finish.get_future().wait();
                return {};
            },
            RequestLength::Long);
    });
    // Once this returns, the worker is inside the long request and stays there until finish is
    // set. A row that is visible now must have been committed before the request began to run.
    started.get_future().wait();
    EXPECT_EQ(file.number("SELECT count(*) FROM events"), 1);
    // The request has to be released before its result is fetched, or the two threads would wait
    // for each other.
    finish.set_value();
    must(import.get());

    // One that comes first in its transaction is served at once.
    must(worker.send_request([](WorkerState&) -> DatastoreResponse<> { return {}; }, RequestLength::Long));
}

// A read that runs until it is cut short.
constexpr std::string_view kEndlessRead =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";

// Keeps SQLite's own diagnostic in the text, where the test below looks for "interrupted".
DatastoreError as_datastore_error(const sqlite::Error& error) {
    return internal_error("{}", error.diagnostic());
}

// A stop cannot wait for the end of a query over years of events, and closes the file with what was answered
// before it.
TEST(Worker, AStopCutsShortTheReadThatItServesAndKeepsWhatWasAnsweredBeforeIt) {
    const DatabaseFile file;
    file.create({bucket_with("b")});
    DatastoreWorker worker(DatastoreOpenMode::File, file.path(), {.commit_interval = std::chrono::hours(1)});
    answer_a_write(worker);

    // Hands the connection to the test once the worker is serving the request, so that the close
    // meets a running request and not one still in the queue. The pointer also lets the test
    // interrupt the query itself if the close does not.
    std::promise<sqlite::Connection*> reading;
    auto read = std::async(std::launch::async, [&] {
        return worker.send_request([&](WorkerState& state) -> DatastoreResponse<std::int64_t> {
            reading.set_value(&state.store.connection());
            return state.store.connection()
                .query_value<std::int64_t>(kEndlessRead)
                .map_error(as_datastore_error);
        });
    });
    sqlite::Connection* const connection = reading.get_future().get();
    // The close runs on a thread of its own because it may block for as long as the read does, and
    // this query has no end. Waited for here, a failure would hang the test instead of being
    // reported.
    auto closed = std::async(std::launch::async, [&] { return worker.close(); });
    if (closed.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        connection->interrupt();  // so that the test ends
        ADD_FAILURE() << "the read was not cut short";
    }
    EXPECT_TRUE(closed.get());
    EXPECT_THAT(error_of(read.get()).text, HasSubstr("SqliteError(9, \"interrupted\")"));
    // The interrupted statement only read, so the transaction survived it and the close could
    // commit the event written earlier.
    EXPECT_EQ(file.number("SELECT count(*) FROM events"), 1);
}

// The events up to the cut are no answer: a sum over them would be wrong.
TEST(Worker, AReadOfEventsThatAStopCutsShortFailsInEveryMode) {
    const DatabaseFile file;
    file.create({bucket_with("b", bulky_events(2'000))});
    DatastoreWorker worker(DatastoreOpenMode::File, file.path(), {});
    using enum EventReadMode;
    for (const EventReadMode mode : {Clipped, Raw, Strict}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_THAT(error_of(worker.send_request([&](WorkerState& state) {
                        // Called from inside the request, so the cut is in force before get_events
                        // begins and does not depend on the timing of another thread. It does not
                        // end the worker, which goes on to serve the next mode.
                        worker.cut_reads_short();
                        return state.store.get_events("b", {}, mode);
                    })).text,
                    HasSubstr("interrupted"));
    }
}

// Cut short, either would roll back the whole transaction.
TEST(Worker, AStopLetsAWriteAndTheReadsOfARequestThatHasWrittenRunToTheirEnd) {
    // Unlike kEndlessRead, both queries have a limit of 200000 rows and so end by themselves. In
    // the first case one statement reads and writes together; in the second the long statement
    // only reads, but the transaction already holds the row written just before it.
    const std::pair<const char*, const char*> cases[] = {
        {"a write that reads much",
         "INSERT INTO key_value SELECT 'k' || i, '', 0 FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
         "SELECT i + 1 FROM n LIMIT 200000) SELECT i FROM n)"},
        {"a read after a write",
         "INSERT INTO key_value VALUES ('k', '', 0); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
         "FROM n LIMIT 200000) SELECT count(*) FROM n"},
    };
    for (const auto& [name, sql] : cases) {
        SCOPED_TRACE(name);
        const DatabaseFile file;
        file.create({bucket_with("b")});
        DatastoreWorker worker(DatastoreOpenMode::File, file.path(),
                               {.commit_interval = std::chrono::hours(1)});
        answer_a_write(worker);
        // The cut is asked for before the SQL starts, and the batch must succeed all the same.
        EXPECT_TRUE(worker.send_request([&](WorkerState& state) -> DatastoreResponse<> {
            worker.cut_reads_short();
            return state.store.connection().execute_batch(sql).map_error(as_datastore_error);
        }));
        EXPECT_TRUE(worker.close());
        // The event was answered before the batch, in the same transaction, so a rollback would
        // have taken it along. The keys then number 200000 in the first case and 1 in the second,
        // hence the check for at least 1.
        EXPECT_EQ(file.number("SELECT count(*) FROM events"), 1);
        EXPECT_GE(file.number("SELECT count(*) FROM key_value WHERE key LIKE 'k%'"), 1);
    }
}

// An import into a bucket that holds events reads what lies in their span, then writes them: neither
// commits by itself, and either may outlast a stop.
TEST(Worker, AnImportsStepsFindWhatWasAnsweredBeforeThemCommitted) {
    using Call = std::function<void(const DatastoreHandle&)>;
    // The read has nothing of its own to commit. The 101 events of the write are enough to make a
    // commit due, but only after its reply, which is too late for a write that outlasts a stop.
    const std::pair<const char*, Call> calls[] = {
        {"the read", [](const DatastoreHandle& store) { must(store.get_events_unclipped("other", {})); }},
        {"the write",
         [](const DatastoreHandle& store) { must(store.insert_events("other", bulky_events(101))); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        const DatabaseFile file;
        file.create({bucket_with("answered"), bucket_with("other")});
        const auto store = file.open();
        must(store.insert_events("answered", events_from("0..1")));
        call(store);
        // Counted straight after the call, with no further request to wait for a commit that
        // follows the reply. Only the bucket "answered" is counted, because the events of "other"
        // may or may not be in the file yet.
        EXPECT_EQ(file.number("SELECT count(*) FROM events JOIN buckets ON buckets.id = events.bucketrow "
                              "WHERE buckets.name = 'answered'"),
                  1);
    }
}

TEST(Worker, ClosingOrReleasingLeavesEverythingInTheOneFile) {
    // The two ways to stop are an explicit close, made through a copy of the handle to show that
    // it ends the worker for the original too, and dropping the only handle.
    for (const bool closes : {true, false}) {
        const DatabaseFile file;
        // Large enough that the integrity check is still reading when the store goes, which stops it quietly.
        file.create({bucket_with("big", bulky_events(20'000))});
        const test::LogCapture log;
        std::optional store = file.open();
        must(store->create_bucket(bucket_with("b")));
        must(store->insert_events("b", events_from("0..1")));
        if (closes) {
            EXPECT_TRUE(DatastoreHandle(*store).close());
            EXPECT_EQ(failure_of(store->get_buckets()), kGone);
        } else {
            store.reset();
        }
        // SQLite keeps its log and shared memory in files beside the database and removes them
        // when the last connection closes in good order. A folder with just the one file shows
        // that it did, and the total of 20'001 is the 20'000 prepared events plus the one
        // inserted.
        EXPECT_THAT(must(platform::list_folder(file.path().parent_path())), ElementsAre(file.path()));
        EXPECT_EQ(file.number("SELECT count(*) FROM events"), 20'001);
        EXPECT_EQ(log.count("Could not run database integrity check"), 0);
    }
}

TEST(Worker, OneThatCannotStartSaysWhyAndFailsItsRequests) {
    const DatabaseFile file;
    must(platform::write_file(file.sibling("text"), std::string(1000, 'x')));
    // The old version serves twice: the last case expects a Reader to refuse it, and its bytes are
    // the source of the files that are cut short.
    file.execute(kVersion1File);
    // An empty log holds nothing; one with content is all that is left of a database that was moved away.
    must(platform::write_file(file.sibling("new.db-wal"), ""));
    // The temporary handle is dropped at the end of the statement, which also stops this worker
    // before the next files are written.
    EXPECT_TRUE(spawn_datastore_worker(DatastoreOpenMode::File, file.sibling("new.db")).wait_until_open());
    must(platform::write_file(file.sibling("moved.db-wal"), std::string(4000, 'w')));
    // SQLite throws away the log of an empty file as it does that of a file it creates.
    must(platform::write_file(file.sibling("emptied.db"), ""));
    must(platform::write_file(file.sibling("emptied.db-wal"), std::string(4000, 'w')));
    // Into a file shorter than its header says, SQLite would write the log and then delete it.
    const std::string whole = must(platform::read_file(file.path()));
    // With at least 2048 bytes, cutting off 1024 still leaves the whole 100-byte header of a
    // SQLite file, so the shorter length can be compared with the one the header gives. The 99
    // bytes of headless.db end just inside that header.
    ASSERT_GE(whole.size(), 2048U);
    const std::pair<std::string, std::string> cut[] = {{"cut.db", whole.substr(0, whole.size() - 1024)},
                                                       {"headless.db", whole.substr(0, 99)}};
    for (const auto& [name, bytes] : cut) {
        must(platform::write_file(file.sibling(name), bytes));
        must(platform::write_file(file.sibling(name + "-wal"), std::string(4000, 'w')));
    }
    // Without a log, a file cut short is the datastore's to judge.
    must(platform::write_file(file.sibling("cut-alone.db"), whole.substr(0, whole.size() - 1024)));
    EXPECT_TRUE(
        spawn_datastore_worker(DatastoreOpenMode::File, file.sibling("cut-alone.db")).wait_until_open());
    // The reasons are only the beginnings of the messages. The file "text" opens without
    // complaint, since SQLite does not read a file on opening it, and fails at the first query,
    // the one for the journal mode.
    const struct {
        DatastoreOpenMode mode;
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {DatastoreOpenMode::File, file.sibling("no/folder.db"), "Failed to create datastore: "},
        {DatastoreOpenMode::File, file.sibling("text"), "Failed to query journal_mode: "},
        {DatastoreOpenMode::File, file.sibling("moved.db"),
         "Failed to create datastore: it is missing, but its write-ahead log "},
        {DatastoreOpenMode::File, file.sibling("emptied.db"),
         "Failed to create datastore: it is empty, but its write-ahead log "},
        {DatastoreOpenMode::File, file.sibling("cut.db"),
         "Failed to create datastore: it is cut short, but its write-ahead log "},
        {DatastoreOpenMode::File, file.sibling("headless.db"),
         "Failed to create datastore: it is cut short, but its write-ahead log "},
        {DatastoreOpenMode::ReadOnly, file.sibling("missing"), "Failed to open datastore read-only: "},
        {DatastoreOpenMode::Reader, file.sibling("missing"), "Failed to open datastore reader: "},
        {DatastoreOpenMode::Reader, file.path(), "Failed to load the datastore: OldDbVersion("},
    };
    for (const auto& [mode, path, reason] : cases) {
        const test::LogCapture log;
        const auto store = spawn_datastore_worker(mode, path);
        const auto opened = store.wait_until_open();
        ASSERT_FALSE(opened) << reason;
        EXPECT_THAT(opened.error(), StartsWith(reason));
        // This request may reach the worker's queue before the worker has gone, so only the words
        // common to both failures are checked. The next one must find it gone.
        EXPECT_THAT(error_of(store.get_buckets()).text, HasSubstr("datastore worker"));
        EXPECT_EQ(failure_of(store.get_buckets()), kGone);
        EXPECT_FALSE(store.close());
        EXPECT_EQ(log.count(fmt::format("ERROR hl_datastore::worker: {}", reason)), 1) << reason;
        EXPECT_EQ(log.count(fmt::format("Error closing database: {}", kGone)), 1);
    }
    // A failed start must leave the files as they were. Had moved.db been created, even empty,
    // SQLite would have discarded the log that is all that remains of that database.
    EXPECT_FALSE(platform::path_exists(file.sibling("moved.db")));
    EXPECT_EQ(must(platform::read_file(file.sibling("moved.db-wal"))), std::string(4000, 'w'));
    EXPECT_EQ(must(platform::read_file(file.sibling("emptied.db"))), "");
    EXPECT_EQ(must(platform::read_file(file.sibling("emptied.db-wal"))), std::string(4000, 'w'));
    for (const auto& [name, bytes] : cut) {
        EXPECT_EQ(must(platform::read_file(file.sibling(name))), bytes);
        EXPECT_EQ(must(platform::read_file(file.sibling(name + "-wal"))), std::string(4000, 'w'));
    }
}

TEST(Worker, OneThatWaitsForTheWriteLockGivesUpWhenItsLastHandleGoes) {
    const test::LogCapture log;
    const DatabaseFile file;
    const auto holder = file.open();
    // A reply shows that the holder has opened the file and has its write lock. Without it the
    // second store might get there first and nobody would wait.
    must(holder.get_buckets());
    // Destroyed before the holder, being declared after it, so the worker has to give up while the
    // lock is still held. One that kept waiting would hang the test here.
    const auto waiting = file.open();
    EXPECT_TRUE(log.wait_for(
        fmt::format("WARN hl_datastore::worker: Waiting for another program to let go of {}", file.path())));
}

// Such a program may hold the file for hours and tells nobody when it lets go, so whoever waits for the store
// hears of it at once, whichever lock it holds; and the store serves once it has let go.
TEST(Worker, AStartThatWaitsForAnotherProgramSaysSoOnceAndServesOnceThatLetsGo) {
    const DatabaseFile made;
    made.create({bucket_with("b")});
    // A file that the store has yet to migrate, as one that another program has just made.
    const DatabaseFile fresh;
    // The locks differ in kind: one kept by the locking mode after its transaction has ended, one
    // of a writer with an uncommitted row, one that is exclusive, and one on a file without the
    // store's tables. Closing the holder rolls back what it had not committed, so the last file
    // ends up with 0 buckets and without the table "held".
    const struct {
        const DatabaseFile& file;
        const char* holding;
        std::size_t buckets;
    } cases[] = {
        {made, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", 1},
        {made, "BEGIN IMMEDIATE; INSERT INTO key_value VALUES ('held', 'x', 0)", 1},
        {made, "BEGIN EXCLUSIVE", 1},
        {fresh, "PRAGMA journal_mode = WAL; BEGIN IMMEDIATE; CREATE TABLE held (x)", 0},
    };
    for (const auto& [file, holding, buckets] : cases) {
        SCOPED_TRACE(holding);
        const test::LogCapture log;
        std::optional holder = must(sqlite::Connection::open(file.path(), sqlite::Access::Create));
        must(holder->execute_batch(holding));
        // These are declared before the store because its callback refers to them. A promise can
        // be set only once, so just the first call sets it; further calls still raise the counter
        // and fail the check for 1.
        std::atomic<int> told = 0;
        std::promise<void> waits;
        std::optional store = DatastoreHandle::new_with_options(file.path(), {.on_lock_wait = [&] {
                                                                    if (++told == 1) waits.set_value();
                                                                }});
        // The request cannot be answered while the lock is held, so it waits on another thread and
        // leaves this one free to let the holder go.
        auto served = std::async(std::launch::async, [&] { return store->get_buckets(); });
        EXPECT_EQ(waits.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
        holder.reset();
        EXPECT_EQ(must(served.get()).size(), buckets);
        // The store goes before the counter is compared, so that a late second call would be
        // counted too.
        store.reset();
        EXPECT_EQ(told, 1);
        EXPECT_EQ(log.count(fmt::format(
                      "WARN hl_datastore::worker: Waiting for another program to let go of {}", file.path())),
                  1);
        EXPECT_EQ(log.count("Unable to start transaction"), 0);
    }
}

TEST(Worker, OneThatWaitsForTheWriteLockGivesUpWhenToldAndFailsWhatItHasNotServed) {
    const DatabaseFile file;
    std::optional holder = file.open();
    must(holder->get_buckets());
    std::stop_source give_up;
    const auto waiting = DatastoreHandle::new_with_options(file.path(), {.give_up = give_up.get_token()});
    auto queued = std::async(std::launch::async, [&] { return waiting.get_key_value("settings.k"); });
    give_up.request_stop();
    // Measured while the holder still has the lock, so an answer can only come from giving up. The
    // result is asserted after the holder is released, since leaving the test earlier would wait
    // for the queued request.
    const bool answered = queued.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    holder.reset();  // lets a worker that keeps waiting go on, so that the test ends
    ASSERT_TRUE(answered);
    EXPECT_THAT(error_of(queued.get()).text, HasSubstr("datastore worker"));
    EXPECT_FALSE(waiting.close());
}

TEST(Worker, AReadThatMeetsADamagedPageDoesNotCostTheWritesAfterIt) {
    const DatabaseFile file;
    file.create({bucket_with("damaged", bulky_events(500)), bucket_with("b")});
    file.damage_events();
    const auto store = file.open();
    // This write is answered but not yet committed, so it shares its transaction with the failing
    // read that follows.
    must(store.heartbeat("b", event_from("0..1 lost"), 5));
    EXPECT_EQ(error_of(store.get_events("damaged")).text,
              "Failed to read events in bucket damaged: database disk image is malformed");
    // The open transaction is lost with the damaged read and counted as one failed commit. The
    // bucket "b" has no end again, so what the worker says of its buckets matches the file and not
    // the lost heartbeat.
    EXPECT_EQ(store.failed_commits(), 1);
    EXPECT_EQ(must(store.get_bucket("b")).metadata.end, std::nullopt);

    must(store.heartbeat("b", event_from("2..3 kept"), 5));
    store.close();
    // The damaged bucket holds 500 events, and the lost heartbeat's number is given out again: the
    // event that was kept is #501 and the only one in "b".
    EXPECT_EQ(events_in(file.open(), "b"), "#501 2..3 kept");
}

TEST(Worker, AReaderFollowsWhatAnotherConnectionCommits) {
    const DatabaseFile file;
    const auto writer = file.open();
    must(writer.create_bucket(bucket_with("a")));
    const auto reader = spawn_datastore_worker(DatastoreOpenMode::Reader, file.path());
    EXPECT_EQ(events_in(reader, "a"), "");

    // An insert alone stays in the writer's transaction, so the reader still sees an empty bucket.
    // The rename commits, and the event and the new name reach the reader together.
    must(writer.insert_events("a", events_from("0..1")));
    EXPECT_EQ(events_in(reader, "a"), "");
    must(writer.rename_bucket("a", "b"));
    EXPECT_EQ(events_in(reader, "b"), "#1 0..1");
    EXPECT_THAT(bucket_ids(reader), ElementsAre("b"));
    EXPECT_FALSE(reader.delete_bucket("b"));
}

TEST(Worker, EveryOperationServesSeveralThreadsAtOnce) {
    const DatabaseFile file;
    const auto store = file.open();
    // The threads work on buckets and keys of their own, b0 to b3, so the exact results hold
    // however their requests interleave.
    const auto work = [store](const std::string& id) {
        const std::string key = "settings." + id;
        must(store.create_bucket(bucket_with(id, "0..1 a")));
        EXPECT_EQ(must(store.get_bucket(id)).id, id);
        EXPECT_TRUE(must(store.get_buckets()).contains(id));
        must(store.insert_events(id, events_from("2..3 b")));
        EXPECT_THAT(must(store.filter_events(id, events_from("4..5 c"))), ElementsAre(event_from("4..5 c")));
        // The heartbeat 3..4 continues 2..3 with the same data, so the two become one event 2..4
        // and the count stays at 2. That count also shows that filter_events returned its event
        // without storing it.
        const Event beat = must(store.heartbeat(id, event_from("3..4 b"), 5));
        EXPECT_EQ(must(store.get_event(id, *beat.id)), event_from("2..4 b"));
        EXPECT_EQ(must(store.get_event_count(id)), 2);
        // The range is the single instant 1, which the event 0..1 just touches; it comes back
        // whole because nothing is clipped.
        EXPECT_EQ(must(store.get_events_unclipped(id, {second(1), second(1)})), events_from("0..1 a"));
        EXPECT_EQ(must(store.get_events_page(id, {.size = 5})).events, events_from("0..1 a | 2..4 b"));
        must(store.delete_events_by_id(id, std::vector{*beat.id}));
        EXPECT_EQ(must(store.get_events(id)), events_from("0..1 a"));

        must(store.set_key_value(key, "1"));
        must(store.set_key_value_commit(key, "2"));
        must(store.set_key_value_field(key, "f", 3));
        EXPECT_EQ(must(store.get_key_values(key)), (KeyValues{{key, R"({"f":3})"}}));
        must(store.delete_key_value(key));
        EXPECT_FALSE(store.get_key_value(key));
        must(store.reload_privacy_filters());

        must(store.rename_bucket(id, id + "r"));
        must(store.reload_buckets());
        platform::File exported = must(platform::File::temporary());
        EXPECT_EQ(must(store.export_json(id + "r", exported)), id + "r");
        must(store.export_csv(id + "r", {}, exported));
        EXPECT_EQ(must(store.migrate_hostname("host")), 0);
        EXPECT_EQ(must(store.merge_legacy_android_buckets()), 0);
        must(store.delete_bucket(id + "r"));
        must(store.force_commit());
    };
    std::vector<std::jthread> threads;
    threads.reserve(4);
    for (int i = 0; i < 4; ++i) threads.emplace_back(work, fmt::format("b{}", i));
    // Destroying a jthread joins it, so the work is done before the store closes.
    threads.clear();
    store.close();
    EXPECT_EQ(store.failed_commits(), 0);
    // The threads delete all they create, and as neither count can be negative, a sum of 0 means
    // that both tables are empty.
    EXPECT_EQ(file.number("SELECT count(*) FROM buckets") + file.number("SELECT count(*) FROM key_value"), 0);
}

TEST(Worker, ServesManyThreadsAndAnswersAllOfThemWhenItCloses) {
    constexpr int kThreads = 6;
    constexpr int kBeats = 150;
    const DatabaseFile file;
    const auto store = file.open();
    const auto work = [store](const std::string& id) {
        must(store.create_bucket(bucket_with(id)));
        for (int i = 0; i < kBeats; ++i) {
            // For i = 3 in b1 this sends "3..3 b1". Consecutive beats lie a second apart, within
            // the 5 allowed, so they extend one event, which by then reads 0..3.
            const Event beat = must(store.heartbeat(id, event_from(fmt::format("{0}..{0} {1}", i, id)), 5));
            EXPECT_EQ(notation({must(store.get_event(id, *beat.id))}),
                      fmt::format("#{} 0..{} {}", *beat.id, i, id));
            must(store.set_key_value(id, std::to_string(i)));
            EXPECT_EQ(store.get_key_value(id), std::to_string(i));
        }
    };
    std::vector<std::jthread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, fmt::format("b{}", i));
    threads.clear();

    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([store] {
            // Runs until a request fails, which it does once the store is closed.
            while (store.get_buckets()) {
            }
        });
    }
    // The close has to come before the join, as the readers stop for nothing else. A request left
    // without an answer would keep its thread, and with it the test, from ending.
    store.close();
    threads.clear();
    // The single event of a thread ends at second 149, the last of its 150 beats, so the six ends
    // add up to 894 seconds.
    EXPECT_EQ(file.number("SELECT sum(endtime) FROM events"),
              std::int64_t{kThreads} * (kBeats - 1) * kNanosPerSecond);
}

}  // namespace
}  // namespace hl::datastore
