#pragma once

#include "client/notify_client.h"
#include "hl-notify/config.h"
#include "hl-notify/stop_requests.h"

namespace hl::notify {

// The `start` command: runs the service until `stops` asks it to stop, at once when that has happened
// already. When one of its threads is then stuck in a request or a write, this ends the process with success
// instead of returning.
void run_service(const client::NotifyClient& client, const NotificationConfig& config, bool output_only,
                 const StopRequests& stops);

}  // namespace hl::notify
