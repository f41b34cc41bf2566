// Each operation is written once, as the command that it has the worker run.
#include "hl-datastore/datastore.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "hl-datastore/export.h"
#include "hl-datastore/key_value.h"
#include "hl-datastore/log_targets.h"
#include "hl-datastore/maintenance.h"
#include "hl-datastore/worker.h"

namespace hl::datastore {
namespace {

// The user starts and stops these events by hand, and no later heartbeat would make up for a lost one.
constexpr std::string_view kStopwatchType = "general.stopwatch";

// The store for a read. A reader's buckets are changed by another connection.
DatastoreInstance& current_store(WorkerState& state) {
    // Only a reader pays for this check. Its bucket list is loaded again when the store finds it
    // out of date, so several reads between two outside changes share one load.
    if (state.is_reader && !state.store.has_current_buckets()) {
        if (const auto reloaded = state.store.get_stored_buckets(); !reloaded) {
            // The failure is not handed to the caller: the read goes on with whatever bucket list
            // the store has then, and this log line is the only sign of it.
            kWorkerLog.warn("Reader failed to reload bucket list: {}", reloaded.error());
        }
    }
    return state.store;
}

// Needed around any write that may delete, replace or move a bucket's last event, since the next
// heartbeat would otherwise start from an event that is no longer stored that way. Erasing an id
// that has no entry does nothing.
void forget_last_event(WorkerState& state, std::string_view bucket_id) {
    state.last_event_cache.erase(std::string(bucket_id));
}

// A bucket that cannot be looked up counts as no stopwatch. The error is dropped here because the
// write that follows meets the missing bucket itself and reports it.
bool is_stopwatch(WorkerState& state, std::string_view bucket_id) {
    const auto bucket = state.store.get_bucket(bucket_id);
    return bucket && (*bucket)->_type == kStopwatchType;
}

// Before a write to the bucket: one to a stopwatch waits for its commit.
void guard_if_stopwatch(WorkerState& state, std::string_view bucket_id) {
    if (is_stopwatch(state, bucket_id)) state.guard_write();
}

// To be called only after the write has succeeded. `uncommitted_events` works towards the commit
// threshold, while `writes` keeps the count by kind. A count of 0 is valid: it leaves both as they
// are and only asks for the commit that a stopwatch needs.
void note_written_events(WorkerState& state, std::string_view bucket_id, std::size_t count) {
    state.uncommitted_events += count;
    state.writes.events += count;
    if (is_stopwatch(state, bucket_id)) state.force_commit = true;
}

// Runs a write whose reply waits for its commit.
template <class Write>
auto durably(WorkerState& state, const Write& write) {
    // The guard has to come before the write and the request for a commit after it. A write that
    // fails leaves `force_commit` as it was, so it neither asks for a commit nor cancels one
    // already asked for.
    state.guard_write();
    auto outcome = write();
    if (outcome) state.force_commit = true;
    return outcome;
}

// The same for a write that gives the number of buckets that it changed, and may change none.
template <class Write>
DatastoreResponse<std::int64_t> durably_if_any(WorkerState& state, const Write& write) {
    state.guard_write();
    auto changes = write();
    // An error and a count of 0 are treated alike here: neither asks for a commit. With 3 changed
    // buckets the flag is set; with none the reply need not wait for the disk.
    if (changes.value_or(0) > 0) state.force_commit = true;
    return changes;
}

// A request with more events than this is long: it may be an import, whose writing or checking can take
// longer than a stop waits for the worker. The number is the commit threshold's, but the decision is another:
// that one bounds what a crash may cost.
constexpr std::size_t kMostEventsOfAShortRequest = 100;

// Goes by the number of events alone, not by their size: 100 events make a short request, 101 a
// long one.
RequestLength length_of(std::span<const Event> events) {
    return events.size() > kMostEventsOfAShortRequest ? RequestLength::Long : RequestLength::Short;
}

// The one path by which `insert_events` and `merge_events` store events, so the privacy rules, the
// stopwatch guard, the cache and the counts are handled alike for both. The rules come first, as
// the later steps must see only what is left of the list.
DatastoreResponse<std::vector<Event>> store_events(WorkerState& state, std::string_view bucket_id,
                                                   std::vector<Event> events) {
    apply_privacy_filters(state.privacy_rules, bucket_id, events);
    // Nothing to store is a success with an empty list. The remembered last event stays, and no
    // commit is asked for.
    if (events.empty()) return {};
    guard_if_stopwatch(state, bucket_id);
    // The list is given away here, so what follows must work from `stored`.
    auto stored = state.store.insert_events(bucket_id, std::move(events));
    // A list that fails midway may have replaced the last event; one that is refused has changed nothing.
    if (stored || stored.error().kind == DatastoreError::Kind::InternalError)
        forget_last_event(state, bucket_id);
    // Counts what the store gave back, not what the caller sent: of 5 events of which the rules
    // drop 2, 3 are counted.
    if (stored) note_written_events(state, bucket_id, stored->size());
    return stored;
}

// Takes the outcome of a write that has already run and passes it on unchanged. The rules are
// loaded again only after a success, so a failed write leaves the ones in force alone. A fault in
// the loaded rules does not turn the outcome into an error; `privacy_rules_fault` tells of it.
DatastoreResponse<> put_in_force(WorkerState& state, std::string_view key, DatastoreResponse<> written) {
    if (written && key == kPrivacyFiltersKey) state.load_privacy_rules();
    return written;
}

// An event of negative length ends before it begins, so the span of an import may miss one that an imported
// event, which brings its id and start, replaces.
DatastoreResponse<> add_replaced_events(DatastoreInstance& store, std::string_view bucket_id,
                                        std::span<const Event> imported, std::vector<Event>& stored) {
    // The ids that the read of the span has already brought, so that no event is given to the
    // merge twice on their account.
    std::unordered_set<std::int64_t> ids;
    for (const Event& event : stored) {
        if (event.id) ids.insert(*event.id);
    }
    std::vector<Event> unseen;
    for (const Event& event : imported) {
        // An event without an id cannot replace one by its id, so it is passed over. With stored
        // ids 1 and 2 and imported events with ids 2, 7 and none, only the one with id 7 is looked
        // up.
        if (event.id && !ids.contains(*event.id)) unseen.push_back(event);
    }
    if (unseen.empty()) return {};
    // An error leaves `stored` as it was read and ends the merge while its step is still `Read`.
    HL_TRY_ASSIGN(auto replaced, store.get_events_by_identity(bucket_id, unseen));
    // These go behind the events of the span without being sorted in, so the merged list need not
    // be in order of time as a whole.
    std::ranges::move(replaced, std::back_inserter(stored));
    return {};
}

// Runs `write`, puts changed rules in force and counts the change. It calls `write` exactly once,
// which callers rely on when their callable moves a value out.
DatastoreResponse<> change_setting(WorkerState& state, std::string_view key,
                                   FunctionRef<DatastoreResponse<>()> write) {
    // SQLite's running total of changed rows on this connection. Comparing it before and after
    // tells a write that touched a row from one that succeeded without doing so: deleting a key
    // that does not exist leaves the total alone and is not counted.
    const std::int64_t changes_before = state.store.connection().total_changes();
    auto written = put_in_force(state, key, write());
    if (written && state.store.connection().total_changes() != changes_before) ++state.writes.settings;
    return written;
}

// The privacy rules decide what is stored from then on: a change of them that the user is told of must hold.
DatastoreResponse<> change_setting_durably_if_rules(WorkerState& state, std::string_view key,
                                                    FunctionRef<DatastoreResponse<>()> write) {
    // For any other key the change stays in the open transaction and is committed with the writes
    // around it, which spares frequent small settings a commit each.
    const auto change = [&] { return change_setting(state, key, write); };
    return key == kPrivacyFiltersKey ? durably(state, change) : change();
}

}  // namespace

// A new kind of write has to be added here, in `total` and in `describe`; only the defaulted
// comparison takes it up by itself.
WriteCount& WriteCount::operator+=(const WriteCount& other) {
    events += other.events;
    deletions += other.deletions;
    settings += other.settings;
    return *this;
}

std::string describe(const WriteCount& writes) {
    std::vector<std::string> parts;
    // Kinds with a count of 0 are left out, and the order of the calls below is the order in the
    // text.
    const auto add = [&parts](std::uint64_t count, std::string_view one, std::string_view many) {
        if (count > 0) parts.push_back(fmt::format("{} {}", count, count == 1 ? one : many));
    };
    add(writes.events, "event", "events");
    add(writes.deletions, "event deletion", "event deletions");
    add(writes.settings, "setting change", "setting changes");
    if (parts.empty()) return "no writes";
    std::string text = parts.front();
    // The first part is in the text already. The last is joined with "and", those between with a
    // comma: 2 events, 1 deletion and 3 settings give "2 events, 1 event deletion and 3 setting
    // changes".
    for (std::size_t i = 1; i < parts.size(); ++i)
        text += fmt::format("{}{}", i + 1 == parts.size() ? " and " : ", ", parts[i]);
    return text;
}

DatastoreHandle spawn_datastore_worker(DatastoreOpenMode mode, std::filesystem::path path,
                                       DatastoreOptions options) {
    // The handle's constructor is private, and this function is the friend that may call it. The
    // shared pointer is what lets copies of the handle reach one worker and ends it with the last
    // of them.
    return DatastoreHandle(std::make_shared<DatastoreWorker>(mode, std::move(path), std::move(options)));
}

DatastoreHandle DatastoreHandle::open(std::filesystem::path path, bool legacy_import) {
    // The options not named here keep their defaults, among them the commit interval of 15
    // seconds.
    return new_with_options(std::move(path), {.legacy_import = legacy_import});
}

DatastoreHandle DatastoreHandle::new_with_options(std::filesystem::path path, DatastoreOptions options) {
    return spawn_datastore_worker(DatastoreOpenMode::File, std::move(path), std::move(options));
}

Result<> DatastoreHandle::wait_until_open() const {
    return worker_->wait_until_open();
}

DatastoreResponse<Bucket> DatastoreHandle::get_bucket(std::string_view bucket_id) const {
    // Capturing by reference is sound here and in the other requests because `send_request` blocks
    // until the answer is there, so the arguments outlive their use on the worker's thread. A
    // request that returned earlier would have to own them.
    return worker_->send_request([&](WorkerState& state) {
        // The store gives a pointer into its cache, which a later request may change. The bucket
        // is therefore copied while this request still has the worker to itself.
        return current_store(state).get_bucket(bucket_id).map([](const Bucket* cached) { return *cached; });
    });
}

DatastoreResponse<BucketMap> DatastoreHandle::get_buckets() const {
    return worker_->send_request([](WorkerState& state) -> DatastoreResponse<BucketMap> {
        return current_store(state).cached_buckets();
    });
}

DatastoreResponse<> DatastoreHandle::create_bucket(Bucket bucket) const {
    // An import brings a bucket with its events.
    const RequestLength length = bucket.events ? length_of(bucket.events->parsed) : RequestLength::Short;
    // The length was taken before the rules run, so an import of 101 events stays long even if
    // they drop nearly all of it.
    return worker_->send_request(
        [&](WorkerState& state) {
            if (bucket.events) apply_privacy_filters(state.privacy_rules, bucket.id, bucket.events->parsed);
            return durably(state, [&] { return state.store.create_bucket(std::move(bucket)); });
        },
        length);
}

DatastoreResponse<> DatastoreHandle::delete_bucket(std::string_view bucket_id) const {
    return worker_->send_request(
        [&](WorkerState& state) {
            // Forgotten before the deletion and whatever its outcome: a failure costs only a cache
            // entry, while a stale one could pass to a new bucket with the same id.
            forget_last_event(state, bucket_id);
            return durably(state, [&] { return state.store.delete_bucket(bucket_id); });
        },
        RequestLength::Long);
}

DatastoreResponse<> DatastoreHandle::rename_bucket(std::string_view old_id, std::string_view new_id) const {
    return worker_->send_request([&](WorkerState& state) {
        forget_last_event(state, old_id);
        // The new id is cleared too, so that the renamed bucket does not begin with an event
        // remembered under that name.
        forget_last_event(state, new_id);
        return durably(state, [&] { return state.store.rename_bucket(old_id, new_id); });
    });
}

DatastoreResponse<> DatastoreHandle::reload_buckets() const {
    // Loads the list without asking whether it is current, and gives a failure to the caller,
    // where `current_store` would only log it.
    return worker_->send_request([](WorkerState& state) { return state.store.get_stored_buckets(); });
}

DatastoreResponse<Event> DatastoreHandle::get_event(std::string_view bucket_id, std::int64_t event_id) const {
    return worker_->send_request(
        [&](WorkerState& state) { return current_store(state).get_event(bucket_id, event_id); });
}

DatastoreResponse<std::vector<Event>> DatastoreHandle::get_events(std::string_view bucket_id,
                                                                  const EventSelection& selection,
                                                                  EventReadMode mode,
                                                                  EventDataPool* pool) const {
    return worker_->send_request([&](WorkerState& state) {
        return current_store(state).get_events(bucket_id, selection, mode, pool);
    });
}

DatastoreResponse<StagedText> DatastoreHandle::write_events_json(std::string_view bucket_id,
                                                                 const EventSelection& selection,
                                                                 std::size_t memory_bytes) const {
    return worker_->send_request([&](WorkerState& state) {
        // The namespace has to be named, since within the class the plain name finds this method.
        // The same holds for `migrate_hostname` and `merge_legacy_android_buckets` below.
        return datastore::write_events_json(current_store(state), bucket_id, selection, memory_bytes);
    });
}

// It reads without a limit.
DatastoreResponse<std::vector<Event>> DatastoreHandle::get_events_unclipped(
    std::string_view bucket_id, const EventSelection& selection) const {
    return worker_->send_request(
        [&](WorkerState& state) {
            return current_store(state).get_events(bucket_id, selection, EventReadMode::Raw);
        },
        RequestLength::Long);
}

DatastoreResponse<EventPage> DatastoreHandle::get_events_page(std::string_view bucket_id,
                                                              const PageRequest& request) const {
    return worker_->send_request(
        [&](WorkerState& state) { return current_store(state).get_events_page(bucket_id, request); });
}

DatastoreResponse<std::int64_t> DatastoreHandle::get_event_count(std::string_view bucket_id,
                                                                 std::optional<Timestamp> start,
                                                                 std::optional<Timestamp> end) const {
    return worker_->send_request(
        [&](WorkerState& state) { return current_store(state).get_event_count(bucket_id, start, end); });
}

DatastoreResponse<std::vector<Event>> DatastoreHandle::insert_events(std::string_view bucket_id,
                                                                     std::vector<Event> events) const {
    const RequestLength length = length_of(events);
    return worker_->send_request(
        [&](WorkerState& state) { return store_events(state, bucket_id, std::move(events)); }, length);
}

Result<std::vector<Event>, MergeFailure> DatastoreHandle::merge_events(std::string_view bucket_id,
                                                                       std::span<const Event> imported,
                                                                       const EventSelection& span,
                                                                       MergeChoice choose) const {
    // Kept outside the request so that it can be read after the answer. It begins as `Read`, which
    // also covers a request that the worker never ran.
    MergeFailure::Step step = MergeFailure::Step::Read;
    auto merged = worker_->send_request(
        [&](WorkerState& state) -> DatastoreResponse<std::vector<Event>> {
            HL_TRY_ASSIGN(auto stored, state.store.get_events(bucket_id, span, EventReadMode::Raw));
            HL_TRY(add_replaced_events(state.store, bucket_id, imported, stored));
            // The previews are made beside `imported`, which stays as it came, so `choose` can
            // compare both. What it returns passes through the rules again in `store_events`, so
            // its choice cannot bring back what they drop.
            auto chosen =
                choose(std::move(stored), preview_privacy_filters(state.privacy_rules, bucket_id, imported));
            // Moved on only once the reads and the choice are done: from here an error comes from
            // storing, and part of the list may have been handled.
            step = MergeFailure::Step::Insert;
            return store_events(state, bucket_id, std::move(chosen));
        },
        RequestLength::Long);
    return std::move(merged).map_error([&](DatastoreError error) {
        return MergeFailure{step, std::move(error)};
    });
}

DatastoreResponse<std::vector<std::optional<Event>>> DatastoreHandle::filter_events(
    std::string_view bucket_id, std::span<const Event> events) const {
    // Needs only the rules and the id. The store is not asked, so a bucket that does not exist
    // gives no error here.
    return worker_->send_request(
        [&](WorkerState& state) -> DatastoreResponse<std::vector<std::optional<Event>>> {
            return preview_privacy_filters(state.privacy_rules, bucket_id, events);
        },
        length_of(events));
}

DatastoreResponse<Event> DatastoreHandle::heartbeat(std::string_view bucket_id, Event event,
                                                    double pulsetime) const {
    return worker_->send_request([&](WorkerState& state) -> DatastoreResponse<Event> {
        // `event` is not moved from, because it may still be the answer if the rules drop it.
        auto allowed = apply_privacy_filters_to_event(state.privacy_rules, bucket_id, event);
        if (!allowed) {
            const auto last = state.last_event_cache.find(bucket_id);
            // A dropped heartbeat is answered as a success, yet nothing is stored or counted, and
            // the bucket is not looked up.
            return last != state.last_event_cache.end() ? last->second : event;
        }
        guard_if_stopwatch(state, bucket_id);
        // The cache is passed in here, not cleared as the other event writes do, so that a run of
        // heartbeats can go on from the event it remembers.
        auto stored =
            store_heartbeat(state.store, bucket_id, std::move(*allowed), pulsetime, state.last_event_cache);
        // One heartbeat counts as one event, whether it extended the last event or stored a new
        // one. A hundred that extend the same event thus count as 100 towards the commit
        // threshold.
        if (stored) note_written_events(state, bucket_id, 1);
        return stored;
    });
}

DatastoreResponse<> DatastoreHandle::delete_events_by_id(std::string_view bucket_id,
                                                         std::span<const std::int64_t> event_ids) const {
    return worker_->send_request([&](WorkerState& state) {
        // The last event may be among those deleted, so it is forgotten without looking through
        // the ids.
        forget_last_event(state, bucket_id);
        guard_if_stopwatch(state, bucket_id);
        // Ids that the bucket does not have are no error, so the length of the list would count
        // too many. For ids 4, 5 and 9 in a bucket without 9, the difference is 2.
        const std::int64_t changes_before = state.store.connection().total_changes();
        auto deleted = state.store.delete_events_by_id(bucket_id, event_ids);
        if (!deleted) return deleted;
        state.writes.deletions +=
            static_cast<std::uint64_t>(state.store.connection().total_changes() - changes_before);
        // The 0 keeps deletions out of the event counts. The call is made for a stopwatch bucket,
        // whose deletion must be committed before the answer.
        note_written_events(state, bucket_id, 0);
        return deleted;
    });
}

DatastoreResponse<std::string> DatastoreHandle::get_key_value(std::string_view key) const {
    // Settings are read straight from the connection; `current_store` is not needed, as it only
    // keeps the bucket list up to date.
    return worker_->send_request(
        [&](WorkerState& state) { return get_value(state.store.connection(), key); });
}

DatastoreResponse<KeyValues> DatastoreHandle::get_key_values(std::string_view pattern) const {
    return worker_->send_request(
        [&](WorkerState& state) { return get_values_like(state.store.connection(), pattern); });
}

DatastoreResponse<> DatastoreHandle::set_key_value(std::string_view key, std::string_view value) const {
    return worker_->send_request([&](WorkerState& state) {
        return change_setting_durably_if_rules(
            state, key, [&] { return insert_value(state.store.connection(), key, value); });
    });
}

DatastoreResponse<> DatastoreHandle::set_key_value_commit(std::string_view key,
                                                          std::string_view value) const {
    return worker_->send_request([&](WorkerState& state) {
        // Durable for any key, so the key is not tested. `durably` is the outer call so that its
        // guard comes before the write and before the row count that `change_setting` takes.
        return durably(state, [&] {
            return change_setting(state, key,
                                  [&] { return insert_value(state.store.connection(), key, value); });
        });
    });
}

DatastoreResponse<> DatastoreHandle::set_key_value_field(std::string_view key, std::string_view member,
                                                         json::Value value) const {
    return worker_->send_request([&](WorkerState& state) {
        return durably(state, [&] {
            return change_setting(state, key, [&] {
                // The value is moved out, so this callable may run only once.
                return insert_value_field(state.store.connection(), key, member, std::move(value));
            });
        });
    });
}

DatastoreResponse<> DatastoreHandle::delete_key_value(std::string_view key) const {
    return worker_->send_request([&](WorkerState& state) {
        // Deleting the privacy rules loads them again as setting them does, so the deletion takes
        // effect with the next request.
        return change_setting_durably_if_rules(state, key,
                                               [&] { return delete_value(state.store.connection(), key); });
    });
}

DatastoreResponse<> DatastoreHandle::reload_privacy_filters() const {
    // The empty response stands for a write that has succeeded, so the rules are loaded without
    // one.
    return worker_->send_request(
        [](WorkerState& state) { return put_in_force(state, kPrivacyFiltersKey, {}); });
}

DatastoreResponse<std::optional<std::string>> DatastoreHandle::privacy_rules_fault() const {
    // A request like the others, so it tells of the load that any earlier change of the rules led
    // to. That change itself is answered as a success even when its rules are faulty.
    return worker_->send_request([](WorkerState& state) -> DatastoreResponse<std::optional<std::string>> {
        return state.privacy_rules_fault;
    });
}

DatastoreResponse<std::optional<std::string>> DatastoreHandle::export_json(
    std::optional<std::string_view> bucket_id, platform::File& file) const {
    return worker_->send_request(
        [&](WorkerState& state) -> DatastoreResponse<std::optional<std::string>> {
            HL_TRY(write_export_json(file, state.store, bucket_id));
            if (bucket_id) return std::string(*bucket_id);
            const BucketMap& buckets = state.store.cached_buckets();
            // In an export of all buckets, a single one gives its id, while none or two give no
            // id. The id is copied, as the map belongs to the worker.
            return buckets.size() == 1 ? std::optional(buckets.begin()->first) : std::nullopt;
        },
        RequestLength::Long);
}

DatastoreResponse<> DatastoreHandle::export_csv(std::string_view bucket_id, const EventSelection& selection,
                                                platform::File& file) const {
    return worker_->send_request(
        [&](WorkerState& state) { return write_csv_export(file, state.store, bucket_id, selection); },
        RequestLength::Long);
}

DatastoreResponse<std::int64_t> DatastoreHandle::migrate_hostname(std::string_view hostname) const {
    return worker_->send_request([&](WorkerState& state) {
        return durably_if_any(state, [&] { return datastore::migrate_hostname(state.store, hostname); });
    });
}

DatastoreResponse<std::int64_t> DatastoreHandle::merge_legacy_android_buckets() const {
    return worker_->send_request([](WorkerState& state) {
        // The merge gives only a number, not which buckets it changed, so the whole cache goes,
        // even if nothing turns out to need merging.
        state.last_event_cache.clear();
        return durably_if_any(state, [&] { return datastore::merge_legacy_android_buckets(state.store); });
    });
}

DatastoreResponse<> DatastoreHandle::force_commit() const {
    return worker_->send_request([](WorkerState& state) -> DatastoreResponse<> {
        // The flag alone is enough. Earlier requests have been served by now, so their writes are
        // either committed or in the open transaction that this commit ends.
        state.force_commit = true;
        return {};
    });
}

std::uint64_t DatastoreHandle::failed_commits() const {
    return worker_->failed_commits();
}

WriteCount DatastoreHandle::lost_answered_writes() const {
    return worker_->lost_answered_writes();
}

DatastoreResponse<> DatastoreHandle::close() const {
    kWorkerLog.info("Sending close request to database");
    auto closed = worker_->close();
    // A request that came after another close, or waited behind one, finds the file closed already.
    if (!closed && worker_->has_closed()) return {};
    // What is left is a close that did not leave the file closed. It is logged here because
    // callers may ignore the result, which is not marked as one they must look at.
    if (!closed) kWorkerLog.warn("Error closing database: {}", closed.error());
    return closed;
}

}  // namespace hl::datastore
