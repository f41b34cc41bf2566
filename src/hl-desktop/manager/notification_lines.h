#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "hl-desktop/manager/messages.h"

namespace hl::desktop {

// Reads what hl-notify prints with --output-only: one JSON object for each notification, a line each. Every
// line is logged, and one that is no notification does no harm.
class NotificationLines {
public:
    explicit NotificationLines(std::function<void(message::Notification)> on_notification)
        : on_notification_(std::move(on_notification)) {}

    // The output, cut anywhere.
    void feed(std::string_view bytes);
    // At its end, where a last line may lack its line feed.
    void finish();

private:
    void read_line(std::string_view line) const;

    std::function<void(message::Notification)> on_notification_;
    std::string unfinished_;
};

}  // namespace hl::desktop
