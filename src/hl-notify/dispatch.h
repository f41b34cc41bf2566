#pragma once

#include "client/notify_client.h"
#include "hl-notify/cli.h"
#include "hl-notify/clock.h"
#include "hl-notify/error.h"

namespace hl::notify {

// All that follows the command line and the log's set-up. With notifications switched off it does nothing,
// and succeeds.
[[nodiscard]] NotifyResult<> load_config_and_dispatch(const Cli& cli);

// The service may be started before the server, so it tries five times over fifteen seconds. A checkin tries
// once. True once the server has answered; false when the clock's shutdown came first.
[[nodiscard]] NotifyResult<bool> wait_for_server(Clock& clock, const client::NotifyClient& client,
                                                 NotifyCommand command);

}  // namespace hl::notify
