#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/function_ref.h"
#include "hl-datastore/error.h"
#include "hl-datastore/selection.h"
#include "hl-models/bucket.h"

namespace hl::sync {

// How many events are read or written at a time.
inline constexpr std::size_t kPageSize = 5000;

// A store of buckets, which is the local server or a database in the sync folder. Every call blocks. A write
// is stored when it returns. A list of events is inserted in its order: one that fails may leave a leading
// part of it stored.
class AccessMethod {
public:
    using PageVisitor = FunctionRef<Result<>(std::vector<Event> page)>;

    virtual ~AccessMethod() = default;

    // Names the store in messages.
    [[nodiscard]] virtual std::string description() const = 0;

    [[nodiscard]] virtual Result<BucketMap> get_buckets() = 0;
    // `NoSuchBucket` when there is none, whatever the store.
    [[nodiscard]] virtual datastore::DatastoreResponse<Bucket> get_bucket(std::string_view bucket_id) = 0;
    [[nodiscard]] virtual datastore::DatastoreResponse<> create_bucket(const Bucket& bucket) = 0;

    // Newest first, and cut at the selection's bounds.
    [[nodiscard]] virtual Result<std::vector<Event>> get_events(
        std::string_view bucket_id, const datastore::EventSelection& selection) = 0;
    // As it is stored.
    [[nodiscard]] virtual Result<Event> get_event(std::string_view bucket_id, std::int64_t event_id) = 0;
    // Of the whole bucket, rows that cannot be read included.
    [[nodiscard]] virtual Result<std::int64_t> get_event_count(std::string_view bucket_id) = 0;
    // Of those that overlap the closed interval from `start` to `end`, or that end at or after `start` when
    // there is no `end`, rows that cannot be read included.
    [[nodiscard]] virtual Result<std::int64_t> count_events(std::string_view bucket_id, Timestamp start,
                                                            std::optional<Timestamp> end) = 0;

    // Visits each event that begins at or after `from` once, whole and oldest first, whatever its length.
    // Events with one stored timestamp share a page. A row that cannot be read is skipped; any other failure,
    // the visitor's too, ends the walk before anything newer is visited.
    [[nodiscard]] virtual Result<> for_each_page(std::string_view bucket_id, std::optional<Timestamp> from,
                                                 PageVisitor visit) = 0;

    // What the store would give back of each event once it had stored it: none where its privacy rules
    // drop one; and none at all where it cannot tell which rules it applies, as a server that goes on with
    // earlier rules in place of a faulty setting. Nothing is stored.
    using StoredForms = std::optional<std::vector<std::optional<Event>>>;
    [[nodiscard]] virtual Result<StoredForms> as_stored(std::string_view bucket_id,
                                                        std::span<const Event> events) = 0;

    // A duration as the store gives it back once it has stored it.
    [[nodiscard]] virtual Duration stored_duration(Duration duration) const { return duration; }

    // An event with an id replaces the one that has it.
    [[nodiscard]] virtual Result<> insert_events(std::string_view bucket_id, std::vector<Event> events) = 0;
    [[nodiscard]] virtual Result<> heartbeat(std::string_view bucket_id, const Event& event,
                                             double pulsetime) = 0;
    [[nodiscard]] virtual Result<> delete_events(std::string_view bucket_id,
                                                 std::span<const std::int64_t> event_ids) = 0;

    // Set once a write has failed in a way that every later write into the store would too, or once writes
    // that were answered as done have been lost: the disk is full. No further bucket is worth a try then.
    [[nodiscard]] virtual std::optional<std::string> halting_failure() const { return std::nullopt; }
};

// A bucket in one store. It owns neither.
struct BucketRef {
    AccessMethod& store;
    std::string_view id;
};

}  // namespace hl::sync
