#include "hl-notify/notifier.h"

#include <algorithm>

#include "hl-notify/log_target.h"
#include "hl-platform/console.h"

namespace hl::notify {
namespace {

constexpr Duration kSpacing = std::chrono::seconds(1);

Result<> print_to_standard_output(std::string_view text) {
    return platform::write_stream_for_reader(platform::Stream::Out, text).map_error(&platform::IoError::text);
}

}  // namespace

Result<> Notifier::send_notification(const Notification& notification) {
    if (service_.queue != nullptr) {
        if (service_.queue->send(notification)) return {};
        kLog.error("Failed to send notification to queue: sending on a disconnected channel");
    }
    return show_notification(notification);
}

Result<> Notifier::show_notification(const Notification& notification) {
    return outlets_.output_only ? forward({&notification, 1}) : toast(notification);
}

Result<> Notifier::forward(std::span<const Notification> notifications) {
    std::string lines;
    for (const Notification& notification : notifications)
        lines += notification_line(notification, clock_.now());
    HL_TRY(outlets_.print(lines));
    for (const Notification& notification : notifications)
        telemetry_.count_notification(notification.kind, true);
    return {};
}

Result<> Notifier::toast(const Notification& notification) {
    const auto& [kind, title, message, sender] = notification;
    if (sender) {
        kLog.info(R"(Showing (sender: {}): "{}\n{}")", *sender, title, message);
    } else {
        kLog.info(R"(Showing: "{}\n{}")", title, message);
    }
    HL_TRY(outlets_.toast({.application = std::string(kApplicationName),
                           .title = sender ? fmt::format("{} ({})", title, *sender) : title,
                           .body = message}));
    if (service_.lease != nullptr) {
        if (const auto recorded = service_.lease->record_delivery(notification, clock_.now()); !recorded) {
            kLog.warn("Failed to record delivery receipt: {}", recorded.error());
        }
    }
    telemetry_.count_notification(kind, false);
    return {};
}

Notifier::Outlets system_outlets(bool output_only) {
    return {.output_only = output_only, .print = print_to_standard_output, .toast = platform::show_toast};
}

void notification_worker_thread(Clock& clock, NotificationQueue& queue, Notifier& notifier) {
    kLog.info("Starting notification worker thread");
    Duration last_shown = clock.uptime() - kSpacing;
    while (const auto notification = queue.receive()) {
        const Duration now = clock.uptime();
        last_shown = std::max(now, last_shown + kSpacing);
        if (!clock.wait(last_shown - now)) break;
        if (const auto shown = notifier.show_notification(*notification); !shown) {
            kLog.error("Error displaying notification: {}", shown.error());
        }
    }
    kLog.info("Shutdown signal received, stopping notification worker thread");
    kLog.info("Notification worker thread stopped");
}

}  // namespace hl::notify
