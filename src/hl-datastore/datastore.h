// The store of buckets, events and settings: one SQLite file behind one worker thread.
//
// The worker serves requests one at a time, in the order of their arrival, inside a transaction that it keeps
// open; so a read sees every earlier write. It commits after a request when more than 100 events have been
// written, once `commit_interval` has passed since the transaction began if it has written anything, idle or
// not, and before it answers an operation marked "durable". So an idle store wakes for nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/function_ref.h"
#include "hl-datastore/error.h"
#include "hl-datastore/selection.h"
#include "hl-datastore/staged_text.h"
#include "hl-models/bucket.h"
#include "hl-platform/file.h"

namespace hl::datastore {

enum class DatastoreOpenMode {
    Memory,    // a private, empty database; the path is ignored
    File,      // created and migrated as needed, and checked for damage in the background
    ReadOnly,  // a file that nobody changes meanwhile: no lock is taken and nothing is created beside it
    Reader,    // a file that another connection writes: every request sees what has been committed
};

struct DatastoreOptions {
    std::optional<std::filesystem::path> legacy_db_path;  // none for the place where the older server kept it
    bool legacy_import = false;        // import that file at the start, when the database is new
    bool force_legacy_import = false;  // and when it is not
    std::chrono::nanoseconds commit_interval = std::chrono::seconds(15);
    // For a program that is ending. Once this is stopped, the worker no longer waits for a lock that another
    // connection holds: not while it starts, and not before a transaction, when nothing is left uncommitted.
    // Meeting one then, it ends, and the requests that it has not served fail.
    std::stop_token give_up;
    // Called once, on the worker's thread, when the start has to wait for another program that holds the
    // file, which may take hours: a user who sees nothing meanwhile takes the program for broken.
    std::function<void()> on_lock_wait;
};

// How much JSON of a read of events is kept in memory: the frequent small reads then need no file.
inline constexpr std::size_t kEventsInMemoryBytes = std::size_t{1} << 20;

using KeyValues = std::map<std::string, std::string, std::less<>>;

// Writes as their callers count them.
struct WriteCount {
    std::uint64_t events = 0;     // stored: each event of a list, each heartbeat
    std::uint64_t deletions = 0;  // of events
    std::uint64_t settings = 0;   // key-value rows set or deleted

    [[nodiscard]] std::uint64_t total() const { return events + deletions + settings; }
    WriteCount& operator+=(const WriteCount& other);
    friend bool operator==(const WriteCount&, const WriteCount&) = default;
};

// For the user, such as "5 event deletions and 1 setting change".
[[nodiscard]] std::string describe(const WriteCount& writes);

using MergeChoice =
    FunctionRef<std::vector<Event>(std::vector<Event> stored, std::vector<std::optional<Event>> previews)>;

struct MergeFailure {
    enum class Step {
        Read,    // nothing was stored: the bucket could not be read, or the request was not served
        Insert,  // as a failure of `insert_events`
    };
    Step step = Step::Read;
    DatastoreError error;
};

class DatastoreHandle;
class DatastoreWorker;

// Returns at once. A worker that cannot open its database logs why, and every request then fails.
[[nodiscard]] DatastoreHandle spawn_datastore_worker(DatastoreOpenMode mode, std::filesystem::path path = {},
                                                     DatastoreOptions options = {});

// Copies reach the same worker, and any number of threads may call them; each call blocks until it is
// answered. Releasing the last copy commits, closes the file and joins the threads.
//
// An operation on a bucket that does not exist fails with `NoSuchBucket`. Writes to a bucket of the type
// "general.stopwatch" are durable. An operation that may take long (an import's, an export, the deletion of a
// bucket) first commits the writes answered before it, so that a stop that cannot wait for its end loses none
// of them.
class DatastoreHandle {
public:
    // Both start a worker in the mode `File`.
    [[nodiscard]] static DatastoreHandle open(std::filesystem::path path, bool legacy_import = false);
    [[nodiscard]] static DatastoreHandle new_with_options(std::filesystem::path path,
                                                          DatastoreOptions options);

    // Blocks until the worker has opened and prepared the file, waiting for another program that holds it as
    // every request does. The error says why it could not: the file is no database, is damaged or cannot be
    // read, or its schema cannot be migrated. Every request then fails.
    [[nodiscard]] Result<> wait_until_open() const;

    [[nodiscard]] DatastoreResponse<Bucket> get_bucket(std::string_view bucket_id) const;
    [[nodiscard]] DatastoreResponse<BucketMap> get_buckets() const;
    // Durable. The bucket's events are stored as by `insert_events`.
    [[nodiscard]] DatastoreResponse<> create_bucket(Bucket bucket) const;
    // Durable.
    [[nodiscard]] DatastoreResponse<> delete_bucket(std::string_view bucket_id) const;
    // Durable.
    [[nodiscard]] DatastoreResponse<> rename_bucket(std::string_view old_id, std::string_view new_id) const;
    [[nodiscard]] DatastoreResponse<> reload_buckets() const;

    [[nodiscard]] DatastoreResponse<Event> get_event(std::string_view bucket_id, std::int64_t event_id) const;
    // Events with equal data share it. Given a pool, they share it also with what earlier reads through that
    // pool gave, and no data text that it holds is parsed again; it is used only while the call blocks.
    [[nodiscard]] DatastoreResponse<std::vector<Event>> get_events(
        std::string_view bucket_id, const EventSelection& selection = {},
        EventReadMode mode = EventReadMode::Clipped, EventDataPool* pool = nullptr) const;
    // The JSON list of what `get_events` gives, written event by event as they are read, so that memory does
    // not grow with their number: the text itself while it stays within about `memory_bytes`, else a
    // temporary file that holds it, which a small read thus never needs. A read that fails part way fails the
    // whole.
    [[nodiscard]] DatastoreResponse<StagedText> write_events_json(
        std::string_view bucket_id, const EventSelection& selection,
        std::size_t memory_bytes = kEventsInMemoryBytes) const;
    [[nodiscard]] DatastoreResponse<std::vector<Event>> get_events_unclipped(
        std::string_view bucket_id, const EventSelection& selection = {}) const;
    // Reads as `Raw` does, at a cost that does not depend on where in the bucket the page lies.
    [[nodiscard]] DatastoreResponse<EventPage> get_events_page(std::string_view bucket_id,
                                                               const PageRequest& request) const;
    [[nodiscard]] DatastoreResponse<std::int64_t> get_event_count(std::string_view bucket_id,
                                                                  std::optional<Timestamp> start = {},
                                                                  std::optional<Timestamp> end = {}) const;

    // Stores what the privacy rules leave of the events, and gives that back with its ids. When they leave
    // nothing, the bucket is not even looked up. An event's id is kept when it is free and replaces the event
    // of this bucket that has it; it never takes another bucket's event.
    [[nodiscard]] DatastoreResponse<std::vector<Event>> insert_events(std::string_view bucket_id,
                                                                      std::vector<Event> events) const;
    // Reads and writes a bucket in one request, so that imports at once leave what they would leave one after
    // another. What is written is `choose`'s decision, not the datastore's: it runs on the worker's thread,
    // gets the bucket's events that touch `span`, uncut, with those that have the id and the start of one of
    // `imported`, and what the privacy rules make of each of `imported`, none where they drop it; and it
    // gives the events to store as by `insert_events`, which are given back as stored.
    [[nodiscard]] Result<std::vector<Event>, MergeFailure> merge_events(std::string_view bucket_id,
                                                                        std::span<const Event> imported,
                                                                        const EventSelection& span,
                                                                        MergeChoice choose) const;
    // What the privacy rules leave of each event; nothing is stored.
    [[nodiscard]] DatastoreResponse<std::vector<std::optional<Event>>> filter_events(
        std::string_view bucket_id, std::span<const Event> events) const;
    // Extends the bucket's last event or stores a new one, and gives that event. For a heartbeat that the
    // privacy rules drop it gives the last event if that is at hand, else the heartbeat.
    [[nodiscard]] DatastoreResponse<Event> heartbeat(std::string_view bucket_id, Event event,
                                                     double pulsetime) const;
    // An id that the bucket does not have is passed over.
    [[nodiscard]] DatastoreResponse<> delete_events_by_id(std::string_view bucket_id,
                                                          std::span<const std::int64_t> event_ids) const;

    // `NoSuchKey` when there is none.
    [[nodiscard]] DatastoreResponse<std::string> get_key_value(std::string_view key) const;
    // The keys that match the LIKE pattern and begin with "settings.".
    [[nodiscard]] DatastoreResponse<KeyValues> get_key_values(std::string_view pattern) const;
    // A change of "settings.privacy_filters", by any of these, holds from the next request on, and is
    // durable: it decides what is stored from then on, and a user who is told that it holds must find it so
    // after a failed commit or a crash.
    [[nodiscard]] DatastoreResponse<> set_key_value(std::string_view key, std::string_view value) const;
    // Durable.
    [[nodiscard]] DatastoreResponse<> set_key_value_commit(std::string_view key,
                                                           std::string_view value) const;
    // Durable. Sets one member of the JSON object under `key`; anything else there gives way to a new object.
    [[nodiscard]] DatastoreResponse<> set_key_value_field(std::string_view key, std::string_view member,
                                                          json::Value value) const;
    [[nodiscard]] DatastoreResponse<> delete_key_value(std::string_view key) const;
    [[nodiscard]] DatastoreResponse<> reload_privacy_filters() const;
    // Why the stored privacy rules did not load, as the log says, the last time that they were loaded; none
    // when they did. A faulty setting leaves the rules as they were: none at all after the start.
    [[nodiscard]] DatastoreResponse<std::optional<std::string>> privacy_rules_fault() const;

    // The exports stream into the file and leave its position at their end; after a failure it holds a part.
    // Exports one bucket or all, and gives the bucket's id when the document holds exactly one.
    [[nodiscard]] DatastoreResponse<std::optional<std::string>> export_json(
        std::optional<std::string_view> bucket_id, platform::File& file) const;
    [[nodiscard]] DatastoreResponse<> export_csv(std::string_view bucket_id, const EventSelection& selection,
                                                 platform::File& file) const;

    // Each gives the number of buckets that it changed, and is durable when there are any.
    [[nodiscard]] DatastoreResponse<std::int64_t> migrate_hostname(std::string_view hostname) const;
    [[nodiscard]] DatastoreResponse<std::int64_t> merge_legacy_android_buckets() const;

    // Makes every earlier request of every caller durable.
    [[nodiscard]] DatastoreResponse<> force_commit() const;

    // How many transactions have been lost so far, with writes that had been answered as done. What was read
    // under a smaller number may show data that no longer exists, so a cache takes the number before it reads
    // and keeps its entries only while the number stays. Never blocks.
    [[nodiscard]] std::uint64_t failed_commits() const;
    // The writes so far that were answered as done and then lost with a failed commit. Does not wait for the
    // worker.
    [[nodiscard]] WriteCount lost_answered_writes() const;

    // Commits, folds the write-ahead log into the file and closes it. Later requests fail, and so does a read
    // that is under way or waits: a program that is ending cannot wait for a long one. The error, which is
    // logged too, says that the file is not closed so: the commit failed, or the worker ended without one.
    DatastoreResponse<> close() const;

private:
    friend DatastoreHandle spawn_datastore_worker(DatastoreOpenMode, std::filesystem::path, DatastoreOptions);
    explicit DatastoreHandle(std::shared_ptr<DatastoreWorker> worker) : worker_(std::move(worker)) {}

    std::shared_ptr<DatastoreWorker> worker_;
};

}  // namespace hl::datastore
