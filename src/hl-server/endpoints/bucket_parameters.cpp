/*
 * Turns the path and query texts of a bucket request into typed values, or into the error that the
 * route returns. Numbers that a route cannot do without go through `required` and fail with 422,
 * while datetimes go through `parse_datetime_param` and fail with 400.
 */
#include "hl-server/endpoints/bucket_parameters.h"

#include <cmath>

#include "hl-base/number.h"
#include "hl-base/text.h"

namespace hl::server {
namespace {

// The name goes to the log only; the client gets the 422 without a description.
template <class T>
ApiResult<T> required(std::optional<T> value, std::string_view name) {
    if (value) return *value;
    log_request_failure(kBucketGuardLog, log::Level::Warn, "Parameter `{}` is missing or not a number.",
                        name);
    return fail(catcher_error(422));
}

ApiResult<std::optional<Timestamp>> parse_datetime_param(std::string_view name,
                                                         const std::optional<std::string>& text,
                                                         Years years) {
    if (!text) return std::nullopt;
    const auto time = parse_timestamp_strict(*text);
    if (!time) {
        return warn_and_fail(kBucketLog, 400,
                             "Failed to parse {}, datetime needs to be in rfc3339 format: {}", name,
                             time.error());
    }
    // Nanoseconds since 1970 in a signed 64-bit integer end on 2262-04-11, so 2262-04-12T00:00:00Z
    // parses but is refused here. With Years::Any it passes.
    if (years == Years::Storable && !time->unix_nanos()) {
        return warn_and_fail(kBucketLog, 400, "{} {} is outside the supported range (1677-2262)", name,
                             *text);
    }
    return *time;
}

}  // namespace

ApiResult<std::int64_t> event_id_param(const Call& call) {
    // Argument 0 is the bucket's id, so this suits only routes whose second path parameter is the
    // event's id.
    return required(parse_integer<std::int64_t>(call.arguments[1]), "event_id");
}

ApiResult<double> pulsetime_param(const Call& call) {
    // A span of time is a finite number of seconds: "nan" would merge as 0 and "inf", or "1e999", which reads
    // as it, would merge any heartbeat however late.
    std::optional<double> seconds = parse_double(call.request.target.query_value("pulsetime").value_or(""));
    // Emptied, the value takes the same 422 as one that is missing.
    if (seconds && !std::isfinite(*seconds)) seconds.reset();
    return required(seconds, "pulsetime");
}

ApiResult<datastore::EventSelection> selection_params(const Call& call, Years years) {
    const http::Target& target = call.request.target;
    datastore::EventSelection selection;
    HL_TRY_ASSIGN(selection.start, parse_datetime_param("starttime", target.query_value("start"), years));
    HL_TRY_ASSIGN(selection.end, parse_datetime_param("endtime", target.query_value("end"), years));
    // Read as unsigned, "-1" gives no value and so no limit, whereas "0" is a limit that selects
    // nothing.
    selection.limit = parse_integer<std::uint64_t>(target.query_value("limit").value_or(""));
    return selection;
}

}  // namespace hl::server
