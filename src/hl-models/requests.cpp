/*
 * Turns JSON bodies into `Query`, `BulkDeleteRequest` and `Info`, and writes `Info` back. Each
 * public reader passes its text to `json::from_text`, which relies on the `read` overload for that
 * type, where the keys and the required fields are listed.
 */
#include "hl-models/requests.h"

namespace hl {

using record::defaulted;
using record::required;

static bool read(record::Source& in, Query& query) {
    return read_record(in, "Query", required("timeperiods", query.timeperiods),
                       required("query", query.query));
}

static bool read(record::Source& in, BulkDeleteRequest& request) {
    return read_record(in, "BulkDeleteRequest", required("ids", request.ids));
}

// The order of the fields matters as well as their names, because a body may also be an array.
// `["h","v",true]` gets the default profile for index 3 and is refused for want of `device_id` at
// index 4.
static bool read(record::Source& in, Info& info) {
    return read_record(in, "Info", required("hostname", info.hostname), required("version", info.version),
                       required("testing", info.testing), defaulted("profile", info.profile),
                       required("device_id", info.device_id));
}

Result<Query, json::Error> read_query_json(std::string_view text) {
    return json::from_text<Query>(text);
}

Result<BulkDeleteRequest, json::Error> read_bulk_delete_request_json(std::string_view text) {
    return json::from_text<BulkDeleteRequest>(text);
}

Result<Info, json::Error> read_info_json(std::string_view text) {
    return json::from_text<Info>(text);
}

void serialize_info(json::Writer& out, const Info& info) {
    out.begin_object();
    out.member("hostname", info.hostname).member("version", info.version).member("testing", info.testing);
    out.member("profile", info.profile).member("device_id", info.device_id);
    out.end_object();
}

}  // namespace hl
