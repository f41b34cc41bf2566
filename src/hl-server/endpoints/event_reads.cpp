// Reading and counting a bucket's events.
#include "hl-server/endpoints/bucket_parameters.h"
#include "hl-server/endpoints/routes.h"

namespace hl::server {
namespace {

ApiResult<> bucket_events_get(Call& call) {
    HL_TRY_ASSIGN(const auto selection, selection_params(call, Years::Storable));
    HL_TRY_ASSIGN(const auto events,
                  or_http_error(call.state.datastore.get_events(bucket_id_param(call), selection)));
    return respond_json(json::to_text(events, serialize_event_list));
}

ApiResult<> bucket_event_count(Call& call) {
    HL_TRY_ASSIGN(const auto range, selection_params(call, Years::Storable));
    HL_TRY_ASSIGN(const std::int64_t count, or_http_error(call.state.datastore.get_event_count(
                                                bucket_id_param(call), range.start, range.end)));
    return respond_json(json::to_text(count));
}

ApiResult<> bucket_events_get_single(Call& call) {
    HL_TRY_ASSIGN(const std::int64_t event_id, event_id_param(call));
    HL_TRY_ASSIGN(const Event event,
                  or_http_error(call.state.datastore.get_event(bucket_id_param(call), event_id)));
    return respond_json(json::to_text(event, serialize_event));
}

}  // namespace

std::vector<Route> event_read_routes() {
    return {
        {"GET", "/<bucket_id>/events", bucket_events_get},
        {"GET", "/<bucket_id>/events/count", bucket_event_count},
        {"GET", "/<bucket_id>/events/<event_id>", bucket_events_get_single},
    };
}

}  // namespace hl::server
