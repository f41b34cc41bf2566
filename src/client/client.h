// The server's buckets and events, as calls that block.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/client_error.h"
#include "hl-base/time.h"
#include "hl-models/bucket.h"
#include "hl-models/event.h"
#include "hl-models/requests.h"

namespace hl::client {

class Connection;

// A program's handle on one server. It holds the program's single-instance lock for as long as it lives.
//
// No operation retries or logs. Each is given 120 seconds, and fails on a status from 400 to 599. Any thread
// may call them; the calls of one thread share one connection, which is kept alive.
class HlClient {
public:
    // Reaches the server by "http". An IPv6 `host` stands in brackets. Sends nothing yet.
    [[nodiscard]] static Result<HlClient> create(std::string_view host, std::uint16_t port,
                                                 std::string_view name,
                                                 const std::optional<std::string>& api_key);

    explicit HlClient(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

    // "http://127.0.0.1:5600/"
    [[nodiscard]] const std::string& baseurl() const;
    // This computer's name; "unknown" when it cannot be read.
    [[nodiscard]] const std::string& host_name() const;
    // `HlClient(baseurl=Url { scheme: "http", … })`
    [[nodiscard]] std::string debug_text() const;

    // Returns once the server describes itself. Only a server that does not answer is asked again, until
    // `limit`.
    [[nodiscard]] Result<> wait_for_start(Duration limit = std::chrono::seconds(10)) const;

    [[nodiscard]] ClientResult<Info> get_info() const;
    [[nodiscard]] ClientResult<BucketMap> get_buckets() const;
    [[nodiscard]] ClientResult<Bucket> get_bucket(std::string_view bucket_id) const;
    // Succeeds also when the bucket exists.
    [[nodiscard]] ClientResult<> create_bucket(const Bucket& bucket) const;

    // Newest first, and clipped to the bounds.
    [[nodiscard]] ClientResult<std::vector<Event>> get_events(std::string_view bucket_id,
                                                              std::optional<Timestamp> start,
                                                              std::optional<Timestamp> end,
                                                              std::optional<std::uint64_t> limit) const;
    // As it is stored, never clipped.
    [[nodiscard]] ClientResult<Event> get_event(std::string_view bucket_id, std::int64_t event_id) const;
    [[nodiscard]] ClientResult<std::int64_t> get_event_count(std::string_view bucket_id,
                                                             std::optional<Timestamp> start,
                                                             std::optional<Timestamp> end) const;
    [[nodiscard]] ClientResult<> insert_events(std::string_view bucket_id,
                                               std::span<const Event> events) const;
    [[nodiscard]] ClientResult<> heartbeat(std::string_view bucket_id, const Event& event,
                                           double pulsetime) const;
    // Brings the bucket in with its events, as an import of an export does: into a bucket of that id, each
    // event that it does not hold already, as it is, whatever its length; else the bucket as it is given.
    [[nodiscard]] ClientResult<> import_bucket(const Bucket& bucket) const;
    // Succeeds also when there is no such event.
    [[nodiscard]] ClientResult<> delete_event(std::string_view bucket_id, std::int64_t event_id) const;
    // Null when it is not set.
    [[nodiscard]] ClientResult<json::Value> get_setting(std::string_view name) const;

private:
    std::shared_ptr<Connection> connection_;
};

}  // namespace hl::client
