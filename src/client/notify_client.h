// The server as the notification service asks it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/client_error.h"
#include "hl-base/json.h"
#include "hl-models/event.h"
#include "hl-models/time_interval.h"

namespace hl::client {

class Connection;

// Unlike `HlClient` it looks at the status of a reply only where it says so. Any thread may call it, and no
// call waits for another.
class NotifyClient {
public:
    explicit NotifyClient(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

    // This computer's name; "unknown" when it cannot be read.
    [[nodiscard]] const std::string& host_name() const;

    // Succeeds when the server describes itself.
    [[nodiscard]] ClientResult<> get_info() const;

    // Null when it is not set. Fails on an error status, whose body is no setting.
    [[nodiscard]] ClientResult<json::Value> get_setting(std::string_view key) const;

    // One result for each period.
    [[nodiscard]] ClientResult<json::Array> query(std::string_view program,
                                                  const std::vector<TimeInterval>& periods) const;

    // For these two any reply is a success.
    [[nodiscard]] ClientResult<> create_bucket(std::string_view bucket_id, std::string_view type) const;
    [[nodiscard]] ClientResult<> heartbeat(std::string_view bucket_id, const Event& event,
                                           double pulsetime) const;

private:
    std::shared_ptr<Connection> connection_;
};

}  // namespace hl::client
