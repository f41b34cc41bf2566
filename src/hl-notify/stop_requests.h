#pragma once

#include <optional>
#include <stop_token>

#include "hl-platform/stop_request.h"

namespace hl::notify {

// SIGINT and SIGTERM, or a console control event, asking the service to stop. They are taken from before the
// service first asks for the server, so that a stop while it waits there ends the wait at once.
class StopRequests {
public:
    StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    [[nodiscard]] std::stop_token token() const { return source_.get_token(); }
    // False when they could not be taken: the system then ends the process on a stop.
    [[nodiscard]] bool are_heard() const { return listener_.has_value(); }

private:
    std::stop_source source_;
    std::optional<platform::StopListener> listener_;  // last: its action uses the source
};

}  // namespace hl::notify
