// POST /notify, by which other programs on this computer have a notification shown.
#pragma once

#include <cstdint>

#include "hl-http/listener.h"
#include "hl-notify/clock.h"
#include "hl-notify/notification.h"

namespace hl::notify {

// Its reply says only whether the notification was queued. The clock spaces the log lines of refusals; both
// must outlive the handler. When the last copy of the handler is let go, the refusals that it has counted
// and not yet logged are.
[[nodiscard]] http::Handler notify_endpoint(NotificationQueue& queue, const Clock& clock);

// Serves it on 127.0.0.1 until shutdown. A port that cannot be had is logged, and the service does without.
void http_notify_server_thread(Clock& clock, NotificationQueue& queue, std::uint16_t port);

}  // namespace hl::notify
