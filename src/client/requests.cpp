#include "client/requests.h"

#include "hl-base/number.h"

namespace hl::client {

Request create_bucket_request(const Connection& connection, const Bucket& bucket) {
    return {.method = Method::Post,
            .url = connection.build_api_url({"buckets", bucket.id}),
            .json = json::to_text(bucket, serialize_bucket),
            .discard_reply = true};
}

Request heartbeat_request(const Connection& connection, std::string_view bucket_id, const Event& event,
                          double pulsetime) {
    return {
        .method = Method::Post,
        .url = fmt::format("{}?pulsetime={}", connection.build_api_url({"buckets", bucket_id, "heartbeat"}),
                           format_double_plain(pulsetime)),
        .json = json::to_text(event, serialize_event),
        .discard_reply = true};
}

Request setting_request(const Connection& connection, std::string_view key) {
    return {.url = connection.build_api_url({"settings", key})};
}

}  // namespace hl::client
