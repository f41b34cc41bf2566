// The `daemon` command.
#pragma once

#include <chrono>
#include <optional>
#include <variant>

#include "client/client.h"
#include "hl-base/channel.h"
#include "hl-sync/engine/sync_spec.h"
#include "hl-sync/report/sync_mode.h"

namespace hl::sync {

using StopChannel = Channel<std::monostate>;

// The option, else what hl-sync's configuration says, which is then created if need be.
[[nodiscard]] Result<SyncMode> choose_daemon_mode(std::optional<SyncMode> option);

// Runs a pass, and another after each pause, until one fails or `stop` has a message. A pass is never
// interrupted.
[[nodiscard]] Result<> run_daemon_loop(const client::HlClient& client, const SyncSpec& spec, SyncMode mode,
                                       StopChannel& stop,
                                       std::chrono::milliseconds pause = std::chrono::minutes(5));

}  // namespace hl::sync
