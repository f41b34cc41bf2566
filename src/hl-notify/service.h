#pragma once

#include "client/notify_client.h"
#include "hl-notify/config.h"

namespace hl::notify {

// The `start` command: runs the service until the process is asked to stop. When one of its threads is then
// stuck in a request or a write, this ends the process with success instead of returning.
void run_service(const client::NotifyClient& client, const NotificationConfig& config, bool output_only);

}  // namespace hl::notify
