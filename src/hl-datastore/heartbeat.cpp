/*
 * Decides whether a heartbeat lengthens a bucket's newest event or becomes a row of its own. The
 * newest event comes from the caller's cache, or from a one-event read when the cache has no
 * entry, and the outcome of the write then updates or drops that entry.
 */
#include "hl-datastore/heartbeat.h"

#include "hl-datastore/log_targets.h"
#include "hl-transform/heartbeat.h"

namespace hl::datastore {
namespace {

DatastoreResponse<Event> insert_event(DatastoreInstance& store, std::string_view bucket_id, Event event) {
    HL_TRY_ASSIGN(auto stored, store.insert_events(bucket_id, {std::move(event)}));
    return std::move(stored.front());
}

DatastoreResponse<Event> merge_or_insert(DatastoreInstance& store, std::string_view bucket_id,
                                         const Event& last_event, Event heartbeat, double pulsetime) {
    std::optional<Event> merged = transform::merge_heartbeat(last_event, heartbeat, pulsetime);
    if (!merged) {
        kStoreLog.debug("Failed to merge heartbeat");
        return insert_event(store, bucket_id, std::move(heartbeat));
    }
    kStoreLog.debug("Merged heartbeat successfully");
    // The replacement must carry the id of the row it overwrites, and the caller caches it for the
    // next merge.
    merged->id = last_event.id;
    HL_TRY(store.replace_last_event(bucket_id, *merged->id, *merged));
    return std::move(*merged);
}

}  // namespace

DatastoreResponse<Event> store_heartbeat(DatastoreInstance& store, std::string_view bucket_id,
                                         Event heartbeat, double pulsetime,
                                         LastEventCache& last_event_cache) {
    // Both checks run before the cache is consulted, so a heartbeat refused here leaves the entry
    // as it was.
    HL_TRY(store.get_bucket(bucket_id));
    HL_TRY(event_nanos_range(heartbeat));

    auto last = last_event_cache.find(bucket_id);
    if (last == last_event_cache.end()) {
        HL_TRY_ASSIGN(auto newest, store.get_events(bucket_id, {.limit = 1}, EventReadMode::Clipped));
        // The first event of an empty bucket is not cached; the second heartbeat reads it back.
        if (newest.empty()) return insert_event(store, bucket_id, std::move(heartbeat));
        last = last_event_cache.emplace(bucket_id, std::move(newest.front())).first;
    }

    auto result = merge_or_insert(store, bucket_id, last->second, std::move(heartbeat), pulsetime);
    if (result) {
        last->second = *result;
    } else {
        // After a failed write the cached event may no longer match the stored one, so the next
        // heartbeat reads it afresh.
        last_event_cache.erase(last);
    }
    return result;
}

}  // namespace hl::datastore
