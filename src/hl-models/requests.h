// The bodies of the HTTP interface that are neither events nor buckets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hl-models/time_interval.h"

namespace hl {

struct Query {
    std::vector<TimeInterval> timeperiods;
    std::vector<std::string> query;  // the lines of the program
};

[[nodiscard]] Result<Query, json::Error> read_query_json(std::string_view text);

struct BulkDeleteRequest {
    std::vector<std::int64_t> ids;
};

[[nodiscard]] Result<BulkDeleteRequest, json::Error> read_bulk_delete_request_json(std::string_view text);

// The server's description of itself.
struct Info {
    std::string hostname;
    std::string version;
    bool testing = false;
    std::string profile = "default";  // older servers do not send it
    std::string device_id;
};

[[nodiscard]] Result<Info, json::Error> read_info_json(std::string_view text);
void serialize_info(json::Writer& out, const Info& info);

}  // namespace hl
