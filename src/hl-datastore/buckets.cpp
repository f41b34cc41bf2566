/*
 * Keeps the bucket rows in SQLite and the map cached_buckets_ in step. load fills the map through
 * get_stored_buckets, and get_bucket then answers from it without a query. Creating, deleting and
 * renaming change the database first and the map after that, so a refused statement leaves the map
 * as it was. The bounds of a bucket are no columns of its row: they are computed from its events,
 * either by query or by widening them in memory.
 */
#include <algorithm>
#include <utility>

#include "hl-datastore/instance.h"
#include "hl-datastore/log_targets.h"

namespace hl::datastore {
namespace {

// Alone in its SELECT, a minimum or maximum is one probe of an index; together they would read every event.
constexpr std::string_view kSelectBuckets = R"(
    SELECT id, name, type, client, hostname, created,
           (SELECT min(starttime) FROM events WHERE bucketrow = buckets.id),
           (SELECT max(endtime) FROM events WHERE bucketrow = buckets.id),
           data
    FROM buckets)";

// Without events both values are NULL, which bounds_from_nanos turns into unset bounds.
constexpr std::string_view kSelectBounds = R"(
    SELECT (SELECT min(starttime) FROM events WHERE bucketrow = ?1),
           (SELECT max(endtime) FROM events WHERE bucketrow = ?1))";

BucketMetadata bounds_from_nanos(std::optional<std::int64_t> start, std::optional<std::int64_t> end) {
    BucketMetadata bounds;
    if (start) bounds.start = Timestamp::from_unix_nanos(*start);
    if (end) bounds.end = Timestamp::from_unix_nanos(*end);
    return bounds;
}

// The targets of read_row follow the column order of kSelectBuckets, so the two must change
// together. A creation time or JSON text that cannot be parsed becomes an SQLite error, so that
// callers handle one kind of failure for the whole row.
sqlite::SqlResult<Bucket> read_bucket_row(const sqlite::Statement& row) {
    Bucket bucket;
    std::string created;
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    std::string data;
    HL_TRY(row.read_row(bucket.bid, bucket.id, bucket._type, bucket.client, bucket.hostname, created, start,
                        end, data));
    bucket.metadata = bounds_from_nanos(start, end);
    HL_TRY_ASSIGN(bucket.created, parse_created(created).map_error(sqlite::Error::unreadable_value));
    HL_TRY_ASSIGN(bucket.data, json::from_text<json::Object>(data).map_error([](const json::Error& error) {
        return sqlite::Error::unreadable_value(fmt::format("Failed to parse data to JSON: {}", error));
    }));
    return bucket;
}

DatastoreError no_such_bucket(std::string_view bucket_id) {
    return {DatastoreError::Kind::NoSuchBucket, std::string(bucket_id)};
}

DatastoreError bucket_already_exists(std::string_view bucket_id) {
    return {DatastoreError::Kind::BucketAlreadyExists, std::string(bucket_id)};
}

}  // namespace

// An instance leaves here only once its map is filled; a failed first load returns the error
// instead.
DatastoreResponse<DatastoreInstance> DatastoreInstance::load(sqlite::Connection& connection,
                                                             std::int32_t schema_version,
                                                             bool is_new_database) {
    DatastoreInstance instance(connection, schema_version, is_new_database);
    HL_TRY(instance.get_stored_buckets());
    return instance;
}

// Tells cheaply whether the list of buckets has changed. Count and highest row id alone would miss
// a rename from "a" to "c", so the names are part of it, taken in row order to make equal tables
// give equal text. An empty table gives NULL for the maximum and the names, hence the coalesce.
// Changes to other columns or to events do not show.
DatastoreResponse<DatastoreInstance::BucketSignature> DatastoreInstance::read_bucket_signature() const {
    BucketSignature signature;
    HL_TRY(
        connection_
            ->query_row("SELECT count(*), coalesce(max(id), 0), coalesce(group_concat(name, char(10)), '') "
                        "FROM (SELECT id, name FROM buckets ORDER BY id)")
            .and_then([&](const sqlite::Statement& row) {
                return row.read_row(signature.bucket_count, signature.max_bucket_row_id,
                                    signature.bucket_names);
            })
            .map_error(failed_to("read bucket signature")));
    return signature;
}

bool DatastoreInstance::has_current_buckets() const {
    // A failed read does not equal the stored signature, so it counts as not current.
    return read_bucket_signature() == bucket_signature_;
}

DatastoreResponse<> DatastoreInstance::get_stored_buckets() {
    longest_events_ = LongestEvents(*connection_);
    // Read before the rows: if another connection adds a bucket in between, the signature is too
    // old and the next comparison notices. Read after them, it could cover a bucket that the map
    // lacks.
    HL_TRY_ASSIGN(BucketSignature signature, read_bucket_signature());
    HL_TRY_ASSIGN(auto rows, connection_->prepare(kSelectBuckets)
                                 .map_error(failed_to("prepare get_stored_buckets SQL statement")));
    // Filled aside and moved in at the end, so that a row that cannot be read leaves the previous
    // map and signature in place.
    BucketMap buckets;
    const auto loaded = rows.for_each_row([&]() -> sqlite::SqlResult<> {
        HL_TRY_ASSIGN(const Bucket bucket, read_bucket_row(rows));
        buckets.emplace(bucket.id, bucket);
        return {};
    });
    if (!loaded) {
        return fail(
            internal_error("Failed to parse bucket from SQLite, database is corrupt! {}", loaded.error()));
    }
    cached_buckets_ = std::move(buckets);
    bucket_signature_ = std::move(signature);
    return {};
}

// The pointer leads into the map itself, so changes through it change the cache. It must not be
// used after delete_bucket removes the entry or get_stored_buckets replaces the map.
DatastoreResponse<Bucket*> DatastoreInstance::get_bucket(std::string_view bucket_id) {
    const auto entry = cached_buckets_.find(bucket_id);
    if (entry == cached_buckets_.end()) return fail(no_such_bucket(bucket_id));
    return &entry->second;
}

DatastoreResponse<> DatastoreInstance::create_bucket(Bucket bucket) {
    if (!bucket.created) bucket.created = Timestamp::now();
    // Bounds sent by the caller are dropped, since they must come from the events. The events are
    // moved out as well, so the cached bucket does not carry them.
    bucket.metadata = {};
    std::vector<Event> events = std::exchange(bucket.events, std::nullopt).value_or(TryVec()).parsed;
    // Comes before the insert, so that one event that cannot be stored refuses the creation before
    // a row is written.
    HL_TRY(check_storable(events));

    HL_TRY_ASSIGN(auto insert,
                  connection_
                      ->prepare("INSERT INTO buckets (name, type, client, hostname, created, data) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                      .map_error(failed_to("prepare create_bucket SQL statement")));
    insert.bind(bucket.id, bucket._type, bucket.client, bucket.hostname, format_created(*bucket.created),
                json::to_text(bucket.data));
    if (const auto inserted = insert.run(); !inserted) {
        // The table decides whether the name is taken, not the map, so a bucket that another
        // connection has added is found too.
        if (inserted.error().is_constraint_violation()) return fail(bucket_already_exists(bucket.id));
        return fail(internal_error("Failed to execute create_bucket SQL statement: {}", inserted.error()));
    }
    kStoreLog.info("Created bucket {}", bucket.id);
    // Must be read before insert_events adds further rows. The id has to be in the bucket before
    // it is copied into the map, because extend_bucket_bounds dereferences it.
    bucket.bid = connection_->last_insert_row_id();
    cached_buckets_.insert_or_assign(bucket.id, bucket);
    longest_events_.note_empty_bucket(*bucket.bid);

    HL_TRY(insert_events(bucket.id, std::move(events)));
    return {};
}

DatastoreResponse<> DatastoreInstance::delete_bucket(std::string_view bucket_id) {
    HL_TRY_ASSIGN(const Bucket* const bucket, get_bucket(bucket_id));
    // Events go first, so that none is left pointing at a missing bucket. The bucket read here
    // lives in the map, so its entry is erased only after both statements have used its row id.
    for (const char* sql : {"DELETE FROM events WHERE bucketrow = ?1", "DELETE FROM buckets WHERE id = ?1"}) {
        const auto deleted = connection_->execute(sql, bucket->bid);
        if (!deleted) return fail(internal_error("{}", deleted.error()));
    }
    cached_buckets_.erase(cached_buckets_.find(bucket_id));
    return {};
}

DatastoreResponse<> DatastoreInstance::rename_bucket(std::string_view old_id, std::string_view new_id) {
    // Checked before the new name, so a missing bucket is reported as such even when the new name
    // is taken. Renaming a bucket to its own name fails on the next check.
    HL_TRY(get_bucket(old_id));
    if (cached_buckets_.contains(new_id)) return fail(bucket_already_exists(new_id));
    HL_TRY_ASSIGN(const bool found, rename_bucket_row(*connection_, old_id, new_id));
    // The map can hold a bucket whose row is already gone; then no row is changed and the map is
    // left alone.
    if (!found) return fail(no_such_bucket(old_id));
    kStoreLog.info("Renamed bucket '{}' to '{}'", old_id, new_id);

    // Taking the node out allows its key to change without copying the bucket. The key and the id
    // inside the bucket must stay equal, so both are set at once.
    auto entry = cached_buckets_.extract(cached_buckets_.find(old_id));
    entry.key() = entry.mapped().id = new_id;
    cached_buckets_.insert(std::move(entry));
    return {};
}

// Computes the bounds anew from the stored events, so unlike extend_bucket_bounds it can also
// narrow them or unset them.
DatastoreResponse<> DatastoreInstance::refresh_bucket_bounds(Bucket& bucket) {
    HL_TRY_ASSIGN(auto row, connection_->prepare(kSelectBounds)
                                .map_error(failed_to("prepare refresh_bucket_bounds SQL statement")));
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    HL_TRY(row.bind(bucket.bid)
               .step_to_row()
               .and_then([&] { return row.read_row(start, end); })
               .map_error(&sqlite::Error::diagnostic)
               .map_error(failed_to("query refresh_bucket_bounds SQL statement")));
    bucket.metadata = bounds_from_nanos(start, end);
    return {};
}

void DatastoreInstance::extend_bucket_bounds(Bucket& bucket, const Event& event) {
    auto& [start, end] = bucket.metadata;
    // An unset bound starts from the opposite end of the range, so the first event sets both.
    // Later ones only widen: 10..50 with an event 40..60 becomes 10..60.
    start = std::min(start.value_or(Timestamp::max()), event.timestamp);
    end = std::max(end.value_or(Timestamp::min()), event_end_time(event));
    longest_events_.note_event(*bucket.bid, event.duration);
}

// Changes the row alone and needs no instance; a caller that has a map must update it itself.
// False means that no row had the old name.
DatastoreResponse<bool> rename_bucket_row(sqlite::Connection& connection, std::string_view old_id,
                                          std::string_view new_id) {
    const auto changed = connection.execute("UPDATE buckets SET name = ?1 WHERE name = ?2", new_id, old_id);
    if (!changed) {
        return fail(
            internal_error("Failed to rename bucket '{}' to '{}': {}", old_id, new_id, changed.error()));
    }
    return *changed > 0;
}

}  // namespace hl::datastore
