// Reading and counting a bucket's events.
#include "hl-server/endpoints/bucket_parameters.h"
#include "hl-server/endpoints/routes.h"
#include "hl-server/endpoints/staged_answer.h"

namespace hl::server {
namespace {

// A bucket may hold years of events, more than memory takes at once.
ApiResult<> bucket_events_get(Call& call) {
    // Times that the datastore cannot hold end here with a 400, before it is asked.
    HL_TRY_ASSIGN(const auto selection, selection_params(call, Years::Storable));
    // The whole text is written before the answer begins, so a read that fails part way can still
    // be answered with an error status instead of a shortened list.
    HL_TRY_ASSIGN(datastore::StagedText text,
                  or_http_error(call.state.datastore.write_events_json(bucket_id_param(call), selection)));
    return respond_staged(std::move(text), kJsonType, "Events copy failed");
}

ApiResult<> bucket_event_count(Call& call) {
    HL_TRY_ASSIGN(const auto range, selection_params(call, Years::Storable));
    // Only the two times are passed on, so a `limit` in the query does not change the count.
    HL_TRY_ASSIGN(const std::int64_t count, or_http_error(call.state.datastore.get_event_count(
                                                bucket_id_param(call), range.start, range.end)));
    return respond_json(json::to_text(count));
}

ApiResult<> bucket_events_get_single(Call& call) {
    // Parsed before the datastore is asked, so "12abc" is a 422 whether or not the bucket exists.
    HL_TRY_ASSIGN(const std::int64_t event_id, event_id_param(call));
    HL_TRY_ASSIGN(const Event event,
                  or_http_error(call.state.datastore.get_event(bucket_id_param(call), event_id)));
    return respond_json(json::to_text(event, serialize_event));
}

}  // namespace

// "/events/count" fits the pattern with <event_id> too. It has to reach `bucket_event_count`, as
// "count" is no number and would end in a 422.
std::vector<Route> event_read_routes() {
    return {
        {"GET", "/<bucket_id>/events", bucket_events_get},
        {"GET", "/<bucket_id>/events/count", bucket_event_count},
        {"GET", "/<bucket_id>/events/<event_id>", bucket_events_get_single},
    };
}

}  // namespace hl::server
