#include "hl-notify/notification.h"

#include "hl-base/json_writer.h"

namespace hl::notify {

std::string notification_line(const Notification& notification, Timestamp now) {
    std::string line;
    json::Writer out(line);
    out.begin_object().member("app", kApplicationName).member("message", notification.message);
    if (notification.sender) out.member("sender", *notification.sender);
    out.member("timestamp", format_timestamp_rfc3339(now)).member("title", notification.title).end_object();
    return line + '\n';
}

}  // namespace hl::notify
