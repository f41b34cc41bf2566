#include "hl-notify/telemetry.h"

#include "hl-base/log.h"

namespace hl::notify {
namespace {

constexpr log::Target kTelemetryLog{"hl_notify::telemetry"};

constexpr Duration kHeartbeatInterval = std::chrono::seconds(5);
constexpr double kPulsetime = 10;

// The bucket is created every time: the user may delete it, and the server may come back with a new database.
client::ClientResult<> send_status(const client::NotifyClient& client, const Event& status) {
    const std::string bucket_id = "hl-notify_" + client.host_name();
    HL_TRY(client.create_bucket(bucket_id, "app.hl-notify.status"));
    return client.heartbeat(bucket_id, status, kPulsetime);
}

}  // namespace

void TelemetryState::count_notification(NotificationKind kind, bool forwarded) {
    const std::lock_guard lock(mutex_);
    KindCounts& counts = counts_[static_cast<std::size_t>(kind)];
    ++(forwarded ? counts.forwarded : counts.shown);
}

json::Object TelemetryState::status_heartbeat_data(bool output_only) const {
    json::Object counts;
    const std::lock_guard lock(mutex_);
    for (std::size_t kind = 0; kind < counts_.size(); ++kind) {
        // No desktop tells us of a dismissal, but readers of the bucket expect the member.
        counts.set(kNotificationKindNames[kind], json::Object{{"dismissed", nullptr},
                                                              {"forwarded", counts_[kind].forwarded},
                                                              {"shown", counts_[kind].shown}});
    }
    return {{"counts", std::move(counts)},
            {"enabled", true},
            {"output_only", output_only},
            {"schema_version", 1},
            {"session_started", format_timestamp_json(session_started_)}};
}

void telemetry_heartbeat_thread(Clock& clock, const client::NotifyClient& client,
                                const TelemetryState& telemetry, bool output_only) {
    if (clock.shutting_down()) return;
    do {
        const Event status{.timestamp = clock.now(), .data = telemetry.status_heartbeat_data(output_only)};
        if (const auto sent = send_status(client, status); !sent) {
            kTelemetryLog.warn("Failed to send liveness heartbeat: {}", sent.error().text_with_cause());
        }
    } while (clock.wait(kHeartbeatInterval));
}

}  // namespace hl::notify
