// The requests that both kinds of client send, and the reading of a reply.
#pragma once

#include <string_view>

#include "client/connection.h"
#include "hl-base/json_reader.h"
#include "hl-models/bucket.h"
#include "hl-models/event.h"

namespace hl::client {

[[nodiscard]] Request create_bucket_request(const Connection& connection, const Bucket& bucket);
[[nodiscard]] Request heartbeat_request(const Connection& connection, std::string_view bucket_id,
                                        const Event& event, double pulsetime);
[[nodiscard]] Request setting_request(const Connection& connection, std::string_view key);

// What `read` makes of the reply's body. A body that broke off is an error of the kind `if_broken`.
template <class T>
[[nodiscard]] ClientResult<T> read_reply(const ClientResult<Response>& response, ClientError::Kind if_broken,
                                         Result<T, json::Error> (*read)(std::string_view)) {
    if (!response) return fail(response.error());
    if (!response->body) return fail(ClientError{.kind = if_broken, .cause = response->body.error()});
    return read(*response->body).map_error([](const json::Error& error) {
        return ClientError{.kind = ClientError::Kind::Decode, .cause = error.text()};
    });
}

}  // namespace hl::client
