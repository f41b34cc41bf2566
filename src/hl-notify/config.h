// The program's settings, from its own file or from the server.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/notify_client.h"
#include "hl-base/json_reader.h"
#include "hl-base/record.h"
#include "hl-base/result.h"
#include "hl-notify/error.h"
#include "hl-program/toml.h"

namespace hl::notify {

struct AlertConfig {
    std::string category;              // a path, or "All"
    std::optional<std::string> label;  // shown in place of the category
    std::vector<std::uint64_t> thresholds_minutes;
    bool positive = false;  // a goal, not a limit

    bool operator==(const AlertConfig&) const = default;
};

[[nodiscard]] std::vector<AlertConfig> default_alerts();

// What a source leaves out has the value given here.
struct NotificationConfig {
    bool enabled = false;
    std::vector<AlertConfig> alerts = default_alerts();
    bool hourly_checkins = true;
    bool new_day_greetings = true;
    bool server_monitoring = true;
    bool productivity_score = true;
    std::uint16_t http_port = 0;  // 0 for no endpoint

    [[nodiscard]] static Result<NotificationConfig, program::TomlError> from_toml(std::string_view text);
    [[nodiscard]] static Result<NotificationConfig, json::Error> from_json(const json::Value& setting);
    [[nodiscard]] std::string to_toml() const;

    bool operator==(const NotificationConfig&) const = default;
};

[[nodiscard]] bool read(record::Source& in, AlertConfig& alert);
[[nodiscard]] bool read(record::Source& in, NotificationConfig& config);

[[nodiscard]] std::filesystem::path default_config_path();

// A file that is missing is written with the defaults.
[[nodiscard]] NotifyResult<NotificationConfig> load_or_create_config(const std::filesystem::path& path);

// The server's setting "hl-notify", which replaces `local` whole; `local` when there is none that can be
// used.
[[nodiscard]] NotificationConfig apply_server_config(const client::NotifyClient& client,
                                                     NotificationConfig local);

}  // namespace hl::notify
