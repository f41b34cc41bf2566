/*
 * Asks the server how long the user spent in each category and whether the user was active lately.
 * Both questions go through `run_query`, which puts the canned query in front of a few statements
 * and returns the first result. Category answers become a map from path to seconds plus a total
 * under `kAll`; today's map is cached by leaf and rolled up anew for each caller. The mutex guards
 * that cache alone and is released while a request runs.
 */
#include "hl-notify/activity.h"

#include <fmt/format.h>

#include "client/queries.h"
#include "hl-notify/log_target.h"

namespace hl::notify {
namespace {

using namespace std::chrono_literals;

constexpr Duration kCacheLifetime = 1min;
constexpr Duration kActivityWindow = 3min;
constexpr double kActiveAboveSeconds = 10;

// These statements run after the canned query and need it to have defined `events`. The keys of
// RETURN are the ones that `read_durations` looks up.
constexpr std::string_view kTimeByCategory = R"(duration = sum_durations(events);
cat_events = sort_by_duration(merge_events_by_keys(events, ["$category"]));
RETURN = {"duration": duration, "cat_events": cat_events};)";

constexpr std::string_view kTotalTime = R"(duration = sum_durations(events);
RETURN = {"duration": duration};)";

std::optional<double> duration_member(const json::Value& object) {
    const json::Value* duration = object.find("duration");
    return duration != nullptr ? duration->as_number() : std::nullopt;
}

// Items that are not strings are left out, so ["Work",5,"Docs"] becomes "Work > Docs". When no
// name remains, as with [] or null, the path is "Unknown".
std::string category_path(const json::Value& category) {
    if (const std::string* text = category.as_string()) return *text;
    std::vector<std::string_view> names;
    if (const json::Array* items = category.as_array()) {
        for (const json::Value& item : *items) {
            if (const std::string* name = item.as_string()) names.push_back(*name);
        }
    }
    return names.empty() ? "Unknown" : fmt::to_string(fmt::join(names, kPathSeparator));
}

CategoryDurations read_durations(const json::Value& result) {
    CategoryDurations durations;
    double sum = 0;
    if (const json::Value* events = result.find("cat_events");
        events != nullptr && events->as_array() != nullptr) {
        for (const json::Value& event : *events->as_array()) {
            const json::Value* data = event.find("data");
            const json::Value* category = data != nullptr ? data->find("$category") : nullptr;
            const std::optional<double> seconds = duration_member(event);
            // An entry without a category or a numeric duration is skipped and does not count
            // towards the sum either.
            if (category == nullptr || !seconds) continue;
            // Added rather than assigned, because different categories can end up with one path:
            // [] with 2 s and null with 4 s make 6 s of "Unknown".
            durations[category_path(*category)] += *seconds;
            sum += *seconds;
        }
    }
    // Written last and by assignment, so the total replaces a category that is itself named like
    // `kAll`. The server's total wins over the sum of the entries, which only stands in when there
    // is none.
    durations[std::string(kAll)] = duration_member(result).value_or(sum);
    return durations;
}

}  // namespace

NotifyResult<CategoryDurations> Activity::query_category_durations(std::optional<Day> day, Levels levels) {
    HL_TRY_ASSIGN(CategoryDurations durations, day ? durations_of(*day) : durations_of_today());
    if (levels == Levels::Top) return top_level_durations(durations);
    if (levels == Levels::All) return all_level_durations(durations);
    return durations;
}

NotifyResult<std::optional<bool>> Activity::check_user_active() {
    const Timestamp now = clock_.now();
    HL_TRY_ASSIGN(const json::Value result, run_query(kTotalTime, {now - kActivityWindow, now}));
    const std::optional<double> seconds = duration_member(result);
    // A result without a numeric duration is not an error of the request, so it yields none
    // instead of a failure.
    if (!seconds) {
        kLog.warn("No duration in query result, can't determine activity status");
        return std::nullopt;
    }
    const bool active = *seconds > kActiveAboveSeconds;
    kLog.debug("Activity check: {:.1f}s in last 3 minutes (active: {})", *seconds, active);
    return active;
}

NotifyResult<CategoryDurations> Activity::durations_of_today() {
    const Day day = clock_.today();
    // The lock lives only as long as this `if`, so no request is made under it. Two threads that
    // both find the cache stale may therefore both ask, and the later one to finish stores its
    // answer.
    if (const std::lock_guard lock(mutex_);
        today_ && today_->day == day && clock_.is_within(today_->stored, kCacheLifetime)) {
        return today_->durations;
    }
    HL_TRY_ASSIGN(CategoryDurations durations, durations_of(day));
    const std::lock_guard lock(mutex_);
    // Stored under the day read before the request. If the day changes meanwhile, the next call
    // sees a different day and asks again. A failed request returns earlier and leaves the cache
    // untouched.
    today_ = Cached{day, clock_.now(), durations};
    return durations;
}

NotifyResult<CategoryDurations> Activity::durations_of(Day day) {
    return run_query(kTimeByCategory, day_period(day, clock_.zone())).map(read_durations);
}

NotifyResult<json::Value> Activity::run_query(std::string_view statements, const TimeInterval& period) {
    client::CannedQueryParams params{.window_bucket_id = "hl-watcher-window_" + client_.host_name(),
                                     .afk_bucket_id = "hl-watcher-afk_" + client_.host_name(),
                                     .always_active_pattern = rules_.get_always_active_pattern()};
    params.categories = rules_.get_categories();
    const std::string program = fmt::format("{}\n{}", client::build_canned_query(params), statements);
    HL_TRY_ASSIGN(json::Array results, client_.query(program, {period}));
    // One period is sent and only the first result is used, so an empty list has nothing to give
    // and becomes an error.
    if (results.empty()) return fail("No query results");
    return std::move(results.front());
}

}  // namespace hl::notify
