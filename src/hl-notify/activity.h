#pragma once

#include <mutex>
#include <optional>
#include <string_view>

#include "client/notify_client.h"
#include "hl-notify/categories.h"
#include "hl-notify/clock.h"
#include "hl-notify/error.h"
#include "hl-notify/summary.h"

namespace hl::notify {

// Under which paths a category's time is counted.
enum class Levels {
    Leaves,  // its own
    Top,     // its first name
    All,     // its own and each ancestor's
};

// What the server has recorded of the user's time at this computer. Any thread may call it.
class Activity {
public:
    Activity(const client::NotifyClient& client, const Clock& clock)
        : client_(client), clock_(clock), rules_(client, clock) {}

    // Of today when no day is given; that answer may be up to a minute old, but is never another day's.
    [[nodiscard]] NotifyResult<CategoryDurations> query_category_durations(std::optional<Day> day,
                                                                           Levels levels);

    // Whether the user was at the computer in the last three minutes. None when the server's answer does not
    // say.
    [[nodiscard]] NotifyResult<std::optional<bool>> check_user_active();

    [[nodiscard]] Day yesterday() const { return clock_.today() - std::chrono::days(1); }
    [[nodiscard]] CategoryRules& rules() { return rules_; }

private:
    struct Cached {
        Day day;
        Timestamp stored;
        CategoryDurations durations;
    };

    [[nodiscard]] NotifyResult<CategoryDurations> durations_of_today();
    [[nodiscard]] NotifyResult<CategoryDurations> durations_of(Day day);
    // The result of the canned query followed by `statements`.
    [[nodiscard]] NotifyResult<json::Value> run_query(std::string_view statements,
                                                      const TimeInterval& period);

    const client::NotifyClient& client_;
    const Clock& clock_;
    CategoryRules rules_;
    std::mutex mutex_;  // never held during a request
    std::optional<Cached> today_;
};

}  // namespace hl::notify
