// What the tests of the routes share: the whole server in this process, on a free port.
#pragma once

#include "hl-datastore/fixture_test.h"
#include "hl-server/config.h"
#include "hl-server/endpoints/http_server.h"
#include "support/http.h"

namespace hl::server {

using datastore::bucket_with;
using datastore::events_in;
using datastore::memory_store;
using test::must;
using testing::HasSubstr;
using testing::StartsWith;

// A body that creates a bucket when posted to /api/0/buckets/<id>.
inline constexpr const char* kBucketJson = R"({"type":"t","client":"c","hostname":"h"})";

// In the notation of `events_from`.
inline std::string event_json(std::string_view event) {
    return json::to_text(test::event_from(event), serialize_event);
}
inline std::string events_json(std::string_view events) {
    return json::to_text(test::events_from(events), serialize_event_list);
}

// "200 <body>", or for a JSON error "404 <message>".
inline std::string summary(const test::HttpReply& reply) {
    std::string text = reply.body;
    // Only JSON errors are reduced to their message, which must then be present as a string. Other
    // answers keep their whole body, and an empty body leaves the bare status: "200".
    if (reply.status >= 400 && reply.header("Content-Type") == "application/json") {
        text = *reply.json().find("message")->as_string();
    }
    return text.empty() ? std::to_string(reply.status) : fmt::format("{} {}", reply.status, text);
}

// Starts listening in its constructor, so requests can be sent as soon as it exists. The default
// store is a new one in memory for each server, so tests that name none share no data.
class TestServer {
public:
    explicit TestServer(const datastore::DatastoreHandle& store = memory_store(), HLConfig config = {},
                        std::optional<std::filesystem::path> webui_path = {}) {
        // Port 0 lets the system pick a free one, whatever the given config says. `port()` tells
        // which it became.
        config.port = 0;
        auto owned = create_server_state(store, std::move(webui_path), "device", config);
        // Taken before the next line moves the ownership away, after which `owned` is null.
        state_ = owned.get();
        server_ = must(build_http_server(std::move(owned), config));
        must(server_->start());
    }

    [[nodiscard]] ServerState& state() const { return *state_; }
    // The store behind the routes, for preparing or checking data without a request.
    [[nodiscard]] const datastore::DatastoreHandle& store() const { return state_->datastore; }
    [[nodiscard]] std::uint16_t port() const { return server_->port(); }

    // Takes the target as it is, without the /api/0 that the helpers below put in front, so odd
    // paths and other headers can be tried.
    test::HttpReply send(const test::HttpRequest& request) const {
        return test::http_request(port(), request);
    }

    // These give the `summary`, and take a target below /api/0.
    std::string get(const std::string& target) const { return summary(send({.target = "/api/0" + target})); }
    std::string remove(const std::string& target) const {
        return summary(send({"DELETE", "/api/0" + target}));
    }
    std::string post(const std::string& target, std::string body,
                     std::string content_type = "application/json") const {
        return summary(
            send({"POST", "/api/0" + target, {{"Content-Type", std::move(content_type)}}, std::move(body)}));
    }

private:
    // Does not own the state: that went to the server, so this pointer must not be used beyond the
    // life of `server_`.
    ServerState* state_;
    std::unique_ptr<HttpServer> server_;
};

}  // namespace hl::server
