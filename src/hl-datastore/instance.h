#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-datastore/error.h"
#include "hl-datastore/event_scan.h"
#include "hl-datastore/longest_events.h"
#include "hl-datastore/selection.h"
#include "hl-datastore/sqlite.h"
#include "hl-models/bucket.h"

namespace hl::datastore {

// The buckets and events behind one connection, which must outlive it and stay where it is.
//
// Nothing here begins, commits or rolls back, so a failed operation leaves its earlier statements in the
// caller's transaction. Buckets are looked up in a cache, which knows nothing of a rollback or of other
// connections until `get_stored_buckets` is called. `DatastoreHandle` has the contract of most operations.
class DatastoreInstance {
public:
    [[nodiscard]] static DatastoreResponse<DatastoreInstance> load(sqlite::Connection& connection,
                                                                   std::int32_t schema_version,
                                                                   bool is_new_database);

    [[nodiscard]] sqlite::Connection& connection() const { return *connection_; }
    [[nodiscard]] std::int32_t schema_version() const { return schema_version_; }
    // Whether its tables were created for this instance.
    [[nodiscard]] bool is_new_database() const { return is_new_database_; }

    // buckets.cpp

    [[nodiscard]] const BucketMap& cached_buckets() const { return cached_buckets_; }
    // Replaces the cache; after a failure the old one stays.
    [[nodiscard]] DatastoreResponse<> get_stored_buckets();
    // False when another connection has created, deleted or renamed a bucket since then, or may have.
    [[nodiscard]] bool has_current_buckets() const;
    // The entry of the cache, never null.
    [[nodiscard]] DatastoreResponse<Bucket*> get_bucket(std::string_view bucket_id);
    [[nodiscard]] DatastoreResponse<> create_bucket(Bucket bucket);
    [[nodiscard]] DatastoreResponse<> delete_bucket(std::string_view bucket_id);
    [[nodiscard]] DatastoreResponse<> rename_bucket(std::string_view old_id, std::string_view new_id);

    // event_writes.cpp

    // Stores none of the events when one lies outside the supported years.
    [[nodiscard]] DatastoreResponse<std::vector<Event>> insert_events(std::string_view bucket_id,
                                                                      std::vector<Event> events);
    // Overwrites the row with this id, which it keeps.
    [[nodiscard]] DatastoreResponse<> replace_last_event(std::string_view bucket_id, std::int64_t event_id,
                                                         const Event& event);
    [[nodiscard]] DatastoreResponse<> delete_events_by_id(std::string_view bucket_id,
                                                          std::span<const std::int64_t> event_ids);

    // event_reads.cpp

    [[nodiscard]] DatastoreResponse<Event> get_event(std::string_view bucket_id, std::int64_t event_id);
    [[nodiscard]] DatastoreResponse<std::vector<Event>> get_events(std::string_view bucket_id,
                                                                   const EventSelection& selection,
                                                                   EventReadMode mode,
                                                                   EventDataPool* pool = nullptr);
    // The bucket's events, uncut, that have the id and the start of one of `events`: what an event that
    // brings its id replaces. Events without an id, and unreadable rows, are passed over.
    [[nodiscard]] DatastoreResponse<std::vector<Event>> get_events_by_identity(std::string_view bucket_id,
                                                                               std::span<const Event> events);
    [[nodiscard]] DatastoreResponse<EventPage> get_events_page(std::string_view bucket_id,
                                                               const PageRequest& request);
    [[nodiscard]] DatastoreResponse<std::int64_t> get_event_count(std::string_view bucket_id,
                                                                  std::optional<Timestamp> start,
                                                                  std::optional<Timestamp> end);
    // The way of `get_events` to the rows of a selection; none when no event can lie in it.
    [[nodiscard]] std::optional<EventScan> plan_selection(const Bucket& bucket,
                                                          const EventSelection& selection);
    // The shortest way to the bucket's rows in a range.
    [[nodiscard]] EventScan plan_scan(const Bucket& bucket, NanosRange range,
                                      std::optional<std::uint64_t> limit = {});

private:
    struct BucketSignature {
        std::int64_t bucket_count = 0;
        std::int64_t max_bucket_row_id = 0;
        std::string bucket_names;

        bool operator==(const BucketSignature&) const = default;
    };

    DatastoreInstance(sqlite::Connection& connection, std::int32_t schema_version, bool is_new_database)
        : connection_(&connection),
          schema_version_(schema_version),
          is_new_database_(is_new_database),
          longest_events_(connection) {}

    [[nodiscard]] DatastoreResponse<BucketSignature> read_bucket_signature() const;
    void extend_bucket_bounds(Bucket& bucket, const Event& event);
    [[nodiscard]] DatastoreResponse<> refresh_bucket_bounds(Bucket& bucket);

    sqlite::Connection* connection_;
    std::int32_t schema_version_;
    bool is_new_database_;
    BucketSignature bucket_signature_;
    BucketMap cached_buckets_;
    LongestEvents longest_events_;
};

// Leaves every cache as it is. False when there is no such row.
[[nodiscard]] DatastoreResponse<bool> rename_bucket_row(sqlite::Connection& connection,
                                                        std::string_view old_id, std::string_view new_id);

}  // namespace hl::datastore
