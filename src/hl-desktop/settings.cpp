#include "hl-desktop/settings.h"

#include "hl-base/json_reader.h"
#include "hl-base/text.h"
#include "hl-desktop/logging.h"
#include "hl-platform/environment.h"

namespace hl::desktop {
namespace {

constexpr std::string_view kNotifyKey = "settings.hl-notify";
constexpr std::string_view kNotifySwitch = "enabled";

// Null when it is missing or cannot be read.
json::Value read_setting(const datastore::DatastoreHandle& datastore, std::string_view key) {
    return json::parse(datastore.get_key_value(key).value_or("null")).value_or(json::Value());
}

}  // namespace

bool read_notify_enabled(const datastore::DatastoreHandle& datastore) {
    const json::Value settings = read_setting(datastore, kNotifyKey);
    const json::Value* enabled = settings.find(kNotifySwitch);
    return enabled && enabled->as_bool().value_or(false);
}

bool write_notify_enabled(const datastore::DatastoreHandle& datastore, bool enabled) {
    const auto written = datastore.set_key_value_field(kNotifyKey, kNotifySwitch, enabled);
    if (!written) kDesktopLog.error("Failed to write hl-notify.enabled: {}", written.error());
    return written.has_value();
}

bool read_supporter_setting(const datastore::DatastoreHandle& datastore) {
    return read_setting(datastore, "settings.supporter").as_bool().value_or(false);
}

bool auto_update_disabled() {
    const std::string value = ascii_lower(platform::get_env("HL_DISABLE_AUTO_UPDATE").value_or(""));
    return value == "1" || value == "on" || value == "yes" || value == "true";
}

}  // namespace hl::desktop
