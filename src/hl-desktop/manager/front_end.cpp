#include "hl-desktop/manager/front_end.h"

#include "hl-base/text.h"

namespace hl::desktop {
namespace {

constexpr const char* kNotificationTitle = "Horalog";

}  // namespace

void DaemonFrontEnd::show_module_alert(const std::string& name, const std::string& message) {
    kManagerLog.warn("{}: {}", name, log::Lines{message});
}

void DaemonFrontEnd::show_module_recovery(const std::string& name) {
    kManagerLog.info("{}: recovered and running again", name);
}

void DaemonFrontEnd::show_notification(const std::string& title, const std::string& message) {
    kManagerLog.info("Notification (suppressed in daemon mode): {} — {}", title, message);
}

void NotifyingFrontEnd::show_module_alert(const std::string& name, const std::string& message) {
    show_notification(kNotificationTitle, fmt::format("{}: {}", name, trim(first_line(message))));
}

void NotifyingFrontEnd::show_module_recovery(const std::string& name) {
    show_notification(kNotificationTitle, fmt::format("{}: running again", name));
}

std::string_view first_line(std::string_view text) {
    text = text.substr(0, text.find('\n'));
    if (text.ends_with('\r')) text.remove_suffix(1);
    return text;
}

}  // namespace hl::desktop
