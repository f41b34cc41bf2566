// What the service has delivered, and the heartbeat that tells the server.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "client/notify_client.h"
#include "hl-base/json.h"
#include "hl-notify/clock.h"
#include "hl-notify/notification.h"

namespace hl::notify {

struct KindCounts {
    std::uint64_t shown = 0;      // as toasts
    std::uint64_t forwarded = 0;  // as lines of output
};

// Any thread may call it.
class TelemetryState {
public:
    explicit TelemetryState(Timestamp session_started) : session_started_(session_started) {}

    void count_notification(NotificationKind kind, bool forwarded);

    // The data of a status event.
    [[nodiscard]] json::Object status_heartbeat_data(bool output_only) const;

private:
    const Timestamp session_started_;
    mutable std::mutex mutex_;
    std::array<KindCounts, kNotificationKindNames.size()> counts_;
};

// Sends the status to this computer's status bucket, at once and then every five seconds, until shutdown.
void telemetry_heartbeat_thread(Clock& clock, const client::NotifyClient& client,
                                const TelemetryState& telemetry, bool output_only);

}  // namespace hl::notify
