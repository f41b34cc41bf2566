// The user's categories, which the server keeps as settings.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/notify_client.h"
#include "client/queries.h"
#include "hl-base/record.h"
#include "hl-notify/clock.h"

namespace hl::notify {

// One item of the setting "classes".
struct ClassSetting {
    std::optional<std::int32_t> id;
    client::CategoryPath name;
    client::CategorySpec rule;
    std::optional<json::Value> data;
};

[[nodiscard]] bool read(record::Source& in, ClassSetting& setting);

// The rules for a user who has made none.
[[nodiscard]] std::vector<client::CategoryRule> default_categories();

// Any thread may call it. Nothing here fails: a setting that cannot be had is logged and counts as not set.
class CategoryRules {
public:
    CategoryRules(const client::NotifyClient& client, const Clock& clock) : client_(client), clock_(clock) {}

    // The server is asked at most every five minutes, whatever it answers.
    [[nodiscard]] std::vector<ClassSetting> load_categories();

    // Never empty.
    [[nodiscard]] std::vector<client::CategoryRule> get_categories();

    [[nodiscard]] std::optional<std::string> get_always_active_pattern() const;

private:
    struct Cached {
        Timestamp fetched;
        std::vector<ClassSetting> classes;
    };

    [[nodiscard]] std::vector<ClassSetting> fetch_classes() const;

    const client::NotifyClient& client_;
    const Clock& clock_;
    std::mutex mutex_;  // never held during a request
    std::optional<Cached> cache_;
};

}  // namespace hl::notify
