// Storing and deleting a bucket's events. Each write tells the query cache which times it has touched.
#include <unordered_set>

#include "hl-base/number.h"
#include "hl-models/requests.h"
#include "hl-server/endpoints/api_json.h"
#include "hl-server/endpoints/bucket_parameters.h"
#include "hl-server/endpoints/routes.h"

namespace hl::server {
namespace {

using ErrorKind = datastore::DatastoreError::Kind;
using Ranges = std::vector<TimeInterval>;

constexpr ApiJson<std::vector<Event>> kEventListBody{read_event_list_json, "EventList", kBucketGuardLog};
constexpr ApiJson<Event> kEventBody{read_event_json, "Event", kBucketGuardLog};

// Bounds how long one request keeps heartbeats waiting.
constexpr std::size_t kMaxBulkDeleteIds = 10'000;

// The write that is to come replaces or removes the stored event with this id, wherever in time that lies.
void add_stored_range(Ranges& ranges, const Call& call, std::optional<std::int64_t> event_id) {
    // An event without an id can only be added, so there is no older version of it whose time
    // would have to be looked up.
    if (!event_id) return;
    const auto stored = call.state.datastore.get_event(bucket_id_param(call), *event_id);
    // A failed lookup, be it for a new id or a missing bucket, adds no range and is not reported
    // here. The caller's own datastore call decides the answer.
    if (stored) ranges.push_back(event_interval(*stored));
}

// The sign is judged at full precision and zero passes, but the message counts whole milliseconds,
// cut towards zero: -1.5 s reads "-1.5s", while -0.4 ms is refused with "got 0s".
ApiResult<void> check_duration(const Event& event) {
    if (event.duration >= Duration()) return {};
    const std::int64_t milliseconds = event.duration.nanos() / 1'000'000;
    return warn_and_fail(kBucketLog, 400, "Invalid event: duration must be non-negative, got {}s",
                         format_double_plain(static_cast<double>(milliseconds) / 1000));
}

ApiResult<> bucket_events_create(Call& call) {
    HL_TRY_ASSIGN(std::vector<Event> events, kEventListBody.read(call));
    // The whole list is checked before anything is stored, so one bad duration refuses the good
    // events beside it too.
    for (const Event& event : events) HL_TRY(check_duration(event));
    // The datastore does not look for the bucket when it has nothing to store.
    if (events.empty()) HL_TRY(or_http_error(call.state.datastore.get_bucket(bucket_id_param(call))));

    // Held from the first lookup of an old range until the cache is told. Another write under this
    // lock could otherwise move a stored event in between, and its real range would stay cached.
    std::unique_lock lock(call.state.event_write_lock);
    Ranges touched;
    for (const Event& event : events) {
        // Both the new and the old place count: if #1 lies at 0..10 and is sent again as 1..2,
        // results over either range are stale.
        touched.push_back(event_interval(event));
        add_stored_range(touched, call, event.id);
    }
    // The list is moved away here, so the loop above must have taken its ranges and ids already.
    const auto stored = call.state.datastore.insert_events(bucket_id_param(call), std::move(events));
    // A storage failure may strike after some of the events are in.
    if (stored || stored.error().kind == ErrorKind::InternalError) {
        call.state.query_result_cache.invalidate_ranges(std::move(touched));
    }
    // Turning the answer into text needs no lock, and a long list would keep other writers
    // waiting.
    lock.unlock();

    if (!stored) return fail(datastore_error_response(stored.error()));
    return respond_json(json::to_text(*stored, serialize_event_list));
}

// The pulsetime is parsed first, then the body, and the sign is tested last. A broken body is
// therefore answered before a negative pulsetime, and a missing bucket shows up only in the
// datastore call.
ApiResult<> bucket_events_heartbeat(Call& call) {
    HL_TRY_ASSIGN(const double pulsetime, pulsetime_param(call));
    HL_TRY_ASSIGN(Event heartbeat, kEventBody.read(call));
    if (pulsetime < 0) {
        return warn_and_fail(kBucketLog, 400, "Invalid pulsetime: must be non-negative, got {}",
                             format_double_plain(pulsetime));
    }

    const std::lock_guard lock(call.state.event_write_lock);
    Ranges touched{event_interval(heartbeat)};
    // The id must be read before the heartbeat is moved into the datastore call.
    add_stored_range(touched, call, heartbeat.id);
    HL_TRY_ASSIGN(const Event event, or_http_error(call.state.datastore.heartbeat(
                                         bucket_id_param(call), std::move(heartbeat), pulsetime)));
    // The datastore may answer with a merged event that covers more than was sent. A heartbeat
    // 22..22 that extends 10..20 gives 10..22, and neither the sent range nor the old event covers
    // the gap from 20 to 22.
    touched.push_back(event_interval(event));
    call.state.query_result_cache.invalidate_ranges(std::move(touched));
    return respond_json(json::to_text(event, serialize_event));
}

ApiResult<> bucket_events_delete_by_id(Call& call) {
    HL_TRY_ASSIGN(const std::int64_t event_id, event_id_param(call));

    const std::lock_guard lock(call.state.event_write_lock);
    Ranges touched;
    // The range has to be read first: once the event is deleted, its time can no longer be looked
    // up.
    add_stored_range(touched, call, event_id);
    HL_TRY(or_http_error(call.state.datastore.delete_events_by_id(bucket_id_param(call), {&event_id, 1})));
    call.state.query_result_cache.invalidate_ranges(std::move(touched));
    return http::Response();
}

ApiResult<std::vector<std::int64_t>> read_ids_to_delete(const Call& call) {
    auto request = read_bulk_delete_request_json(call.body);
    if (!request) {
        log_request_failure(kBucketGuardLog, log::Level::Warn, "Data guard `BulkDeleteRequest` failed: {}.",
                            request.error());
        return fail(catcher_error(status_of(request.error())));
    }
    // The limit itself is allowed, so 10000 ids pass and 10001 get a 413. Repeated ids count here,
    // because they are dropped only later.
    if (request->ids.size() > kMaxBulkDeleteIds) {
        return fail(HttpErrorJson{413, fmt::format("Too many ids in bulk delete request: {} (max {})",
                                                   request->ids.size(), kMaxBulkDeleteIds)});
    }
    return std::move(request->ids);
}

// Answers with the number of distinct ids that were found. With only #2 of them stored, [2,2,7]
// deletes one event and answers 1.
ApiResult<> bucket_events_delete_many(Call& call) {
    HL_TRY_ASSIGN(const auto ids, read_ids_to_delete(call));
    const datastore::DatastoreHandle& datastore = call.state.datastore;
    const std::string& bucket_id = bucket_id_param(call);

    const std::lock_guard lock(call.state.event_write_lock);
    // An empty id list never enters the loop, so this lookup is what gives a missing bucket its
    // error.
    HL_TRY(or_http_error(datastore.get_bucket(bucket_id)));
    std::unordered_set<std::int64_t> seen;
    std::vector<std::int64_t> found;
    Ranges touched;
    for (const std::int64_t id : ids) {
        if (!seen.insert(id).second) continue;
        const auto event = datastore.get_event(bucket_id, id);
        if (!event && event.error().kind == ErrorKind::NoSuchEvent) continue;
        // Any other lookup error ends the request while nothing has been deleted yet.
        if (!event) return fail(datastore_error_response(event.error()));
        found.push_back(id);
        touched.push_back(event_interval(*event));
    }
    if (!found.empty()) {
        const auto deleted = datastore.delete_events_by_id(bucket_id, found);
        // Also after a failure, which may have struck midway.
        call.state.query_result_cache.invalidate_ranges(std::move(touched));
        HL_TRY(or_http_error(deleted));
    }
    return respond_json(json::to_text(found.size()));
}

}  // namespace

std::vector<Route> event_write_routes() {
    return {
        {"POST", "/<bucket_id>/heartbeat", bucket_events_heartbeat, kJsonType},
        {"POST", "/<bucket_id>/events", bucket_events_create, kJsonType},
        {"POST", "/<bucket_id>/events/delete", bucket_events_delete_many, kJsonType},
        {"DELETE", "/<bucket_id>/events/<event_id>", bucket_events_delete_by_id},
    };
}

}  // namespace hl::server
