#include "hl-desktop/manager/notification_lines.h"

#include "hl-base/json_reader.h"
#include "hl-base/json_writer.h"
#include "hl-base/utf8.h"
#include "hl-desktop/manager/front_end.h"
#include "hl-platform/io_error.h"

namespace hl::desktop {
namespace {

const std::string* string_member(const json::Value& object, std::string_view name) {
    const json::Value* member = object.find(name);
    return member ? member->as_string() : nullptr;
}

}  // namespace

void NotificationLines::feed(std::string_view bytes) {
    for (std::size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n')) {
        unfinished_ += bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        read_line(first_line(std::exchange(unfinished_, {})));
    }
    unfinished_ += bytes;
}

void NotificationLines::finish() {
    if (!unfinished_.empty()) read_line(std::exchange(unfinished_, {}));
}

void NotificationLines::read_line(std::string_view line) const {
    if (!utf8::is_valid(line)) {
        kManagerLog.error("Failed to read line from hl-notify: {}", platform::IoError::invalid_utf8());
        return;
    }
    kManagerLog.info("hl-notify output: {}", line);
    if (!line.starts_with('{')) return;

    const auto notification = json::parse(line);
    if (!notification) {
        kManagerLog.debug("Failed to parse JSON line: {}", line);
        return;
    }
    kManagerLog.info("hl-notify notification: {}", json::to_text(*notification));
    const std::string* title = string_member(*notification, "title");
    const std::string* text = string_member(*notification, "message");
    if (!title || !text) {
        kManagerLog.debug("JSON notification missing title or message fields");
        return;
    }
    on_notification_({*title, *text});
    kManagerLog.info("Parsed JSON notification: title='{}', message length={}", *title, text->size());
}

}  // namespace hl::desktop
