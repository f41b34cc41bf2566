/*
 * Loads the settings from a TOML file, which it creates when missing, and lets a server setting
 * take their place. The same `read` functions serve TOML and JSON, while writing is done by hand
 * in `to_toml`. The two must agree on the field names, since a file written at the first start is
 * read at the next.
 */
#include "hl-notify/config.h"

#include <fmt/format.h>

#include "hl-notify/log_target.h"
#include "hl-notify/setting.h"
#include "hl-platform/file_system.h"
#include "hl-platform/known_folders.h"
#include "hl-program/profile.h"

namespace hl::notify {
namespace {

using record::defaulted;
using record::nullable;
using record::required;

// Begins a new `[[alerts]]` table. A missing label is left out altogether. A single threshold
// stays on one line, as in `[60]`, while 15 and 30 each get their own line with a trailing comma.
std::string alert_toml(const AlertConfig& alert) {
    std::string text =
        fmt::format("\n[[alerts]]\ncategory = {}\n", program::quote_toml_string(alert.category));
    if (alert.label) text += fmt::format("label = {}\n", program::quote_toml_string(*alert.label));
    const std::string minutes = fmt::to_string(fmt::join(alert.thresholds_minutes, ",\n    "));
    text += alert.thresholds_minutes.size() < 2
                ? fmt::format("thresholds_minutes = [{}]\n", minutes)
                : fmt::format("thresholds_minutes = [\n    {},\n]\n", minutes);
    return text + fmt::format("positive = {}\n", alert.positive);
}

Result<NotificationConfig> create_config(const std::filesystem::path& path) {
    kLog.info("Config file not found at {}, creating default configuration", path);
    // A bare file name has no parent path, and then there is no folder to create.
    if (const std::filesystem::path folder = path.parent_path(); !folder.empty()) {
        if (const auto created = platform::create_folders(folder); !created) {
            return fail("Failed to create config directory {}: {}", folder, created.error());
        }
    }
    NotificationConfig defaults;
    // Whole or not at all: a file cut short by a full disk would be read at every later start.
    if (const auto written = platform::write_file_atomic(path, defaults.to_toml()); !written) {
        return fail("Failed to write config file {}: {}", path, written.error());
    }
    kLog.info("Default configuration saved to {}", path);
    return defaults;
}

}  // namespace

// These serve both a newly written file and a source that does not mention alerts. A source with
// an empty list has no alerts at all.
std::vector<AlertConfig> default_alerts() {
    return {
        {"All", "All", {60, 120, 240, 360, 480}, false},
        {"Media > Social Media", "🐦 Social Media", {15, 30, 60}, false},
        {"Media", "📺 Media", {30, 60, 120, 240}, false},
        {"Work", "💼 Work", {15, 30, 60, 120, 240}, true},
    };
}

// Unlike the settings around it, an alert has no defaults to fall back on: without its category,
// thresholds or `positive` it does not read.
bool read(record::Source& in, AlertConfig& alert) {
    return read_record(
        in, "AlertConfig", required("category", alert.category), nullable("label", alert.label),
        required("thresholds_minutes", alert.thresholds_minutes), required("positive", alert.positive));
}

// A source may name just a few fields. One that holds only `enabled` takes the rest from the
// initializers of the struct.
bool read(record::Source& in, NotificationConfig& config) {
    return read_record(
        in, "NotificationConfig", defaulted("enabled", config.enabled), defaulted("alerts", config.alerts),
        defaulted("hourly_checkins", config.hourly_checkins),
        defaulted("new_day_greetings", config.new_day_greetings),
        defaulted("server_monitoring", config.server_monitoring),
        defaulted("productivity_score", config.productivity_score), defaulted("http_port", config.http_port));
}

Result<NotificationConfig, program::TomlError> NotificationConfig::from_toml(std::string_view text) {
    return program::from_toml<NotificationConfig>(text);
}

Result<NotificationConfig, json::Error> NotificationConfig::from_json(const json::Value& setting) {
    return from_setting<NotificationConfig>(setting);
}

// A field added to the struct must be added here and in `read`, or it is lost between writing and
// reading.
std::string NotificationConfig::to_toml() const {
    std::string text = fmt::format(
        "enabled = {}\nhourly_checkins = {}\nnew_day_greetings = {}\nserver_monitoring = {}\n"
        "productivity_score = {}\nhttp_port = {}\n",
        enabled, hourly_checkins, new_day_greetings, server_monitoring, productivity_score, http_port);
    // Left out, they would come back as the defaults.
    if (alerts.empty()) text += "alerts = []\n";
    // The alerts come last because in TOML a key after a `[[alerts]]` header belongs to that
    // alert, not to the top level.
    for (const AlertConfig& alert : alerts) text += alert_toml(alert);
    return text;
}

// Where the roaming folder cannot be had, the path is relative to the working directory.
std::filesystem::path default_config_path() {
    return platform::roaming_app_data_folder().value_or(".") / program::kAppDirName / "hl-notify" /
           "config.toml";
}

// Only a missing file is created. One that exists but cannot be read or parsed is an error and
// stays as it is, so a user's typing mistake does not cost them their settings.
NotifyResult<NotificationConfig> load_or_create_config(const std::filesystem::path& path) {
    if (!platform::path_exists(path)) {
        // Unpacked by hand: the library's converting constructor leaks the value that it makes first.
        auto created = create_config(path);
        if (!created) return fail(Error(created.error()));
        return std::move(*created);
    }
    const auto text = platform::read_text_file(path);
    if (!text) return fail("Failed to read config file {}: {}", path, text.error());
    auto config = NotificationConfig::from_toml(*text);
    if (!config) {
        // The parser's diagram stands on lines of its own under the message.
        const std::string message = log::format_escaped("Failed to parse config file {}: {}", path,
                                                        log::Lines{config.error().text()});
        return fail(Error(log::Lines{message}));
    }
    kLog.info("Loaded configuration from {}", path);
    return std::move(*config);
}

// This cannot fail: a failed request, a null setting and a malformed one all give back `local`,
// and only the malformed one earns a warning. Nothing is merged: if the server's setting leaves
// out `http_port`, the result is 0, even where the local file names a port.
NotificationConfig apply_server_config(const client::NotifyClient& client, NotificationConfig local) {
    const auto setting = client.get_setting("hl-notify");
    if (!setting) {
        kLog.debug("No hl-notify config on server (using local TOML): {}", setting.error().text_with_cause());
        return local;
    }
    if (setting->is_null()) {
        kLog.debug("No hl-notify config on server (using local TOML)");
        return local;
    }
    auto config = NotificationConfig::from_json(*setting);
    if (!config) {
        kLog.warn("Server hl-notify config is malformed, falling back to local config: {}", config.error());
        return local;
    }
    kLog.info("Loaded configuration from Horalog settings API (overrides local TOML)");
    return std::move(*config);
}

}  // namespace hl::notify
