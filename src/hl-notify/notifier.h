// Where every notification ends: in a toast, or in a line of output for `hl-desktop` to show.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "hl-base/result.h"
#include "hl-notify/clock.h"
#include "hl-notify/lease.h"
#include "hl-notify/notification.h"
#include "hl-notify/telemetry.h"
#include "hl-platform/toast/toast.h"

namespace hl::notify {

// Any thread may call it.
class Notifier {
public:
    struct Outlets {
        bool output_only = false;                         // picks `print` over `toast`
        std::function<Result<>(std::string_view)> print;  // writes and flushes the text as a whole
        std::function<Result<>(const platform::Toast&)> toast;
    };

    // What only the running service has.
    struct ServiceParts {
        NotificationQueue* queue = nullptr;
        CapabilityLease* lease = nullptr;
    };

    Notifier(Outlets outlets, const Clock& clock, ServiceParts service)
        : outlets_(std::move(outlets)), clock_(clock), service_(service), telemetry_(clock.now()) {}

    // Queues the notification for the worker, or shows it at once where there is no worker.
    [[nodiscard]] Result<> send_notification(const Notification& notification);

    // Delivers it on this thread, and counts it when that worked.
    [[nodiscard]] Result<> show_notification(const Notification& notification);

    // Prints the lines of all of them in one piece.
    [[nodiscard]] Result<> forward(std::span<const Notification> notifications);

    [[nodiscard]] bool output_only() const { return outlets_.output_only; }
    [[nodiscard]] const TelemetryState& telemetry() const { return telemetry_; }

private:
    [[nodiscard]] Result<> toast(const Notification& notification);

    Outlets outlets_;
    const Clock& clock_;
    ServiceParts service_;
    TelemetryState telemetry_;
};

// The process's standard output and the desktop's toasts.
[[nodiscard]] Notifier::Outlets system_outlets(bool output_only);

// Shows what is queued, at least a second apart. What still waits at shutdown is dropped.
void notification_worker_thread(Clock& clock, NotificationQueue& queue, Notifier& notifier);

}  // namespace hl::notify
