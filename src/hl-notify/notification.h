#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/channel.h"
#include "hl-base/time.h"

namespace hl::notify {

inline constexpr std::string_view kApplicationName = "Horalog";

enum class NotificationKind : std::uint8_t {
    Threshold,
    Checkin,
    ProductivityScore,
    NewDay,
    ServerStatus,
    External
};

// In the order of `NotificationKind`.
inline constexpr std::array<std::string_view, 6> kNotificationKindNames{
    "threshold", "checkin", "productivity_score", "new_day", "server_status", "external"};

struct Notification {
    NotificationKind kind = NotificationKind::External;
    std::string title;
    std::string message;
    std::optional<std::string> sender;  // of an external one, when it names itself
};

// Holds the notifications that the worker has yet to show. It is closed at shutdown.
using NotificationQueue = Channel<Notification>;

// One JSON object and a line feed, as `hl-desktop` reads it.
[[nodiscard]] std::string notification_line(const Notification& notification, Timestamp now);

}  // namespace hl::notify
