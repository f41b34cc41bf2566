/*
 * Watches today's time per category and sends a notification when it crosses a configured
 * threshold. Each alert keeps its own progress: `refresh_threshold_alert` updates the time spent,
 * `advance` then moves the last reached threshold, and only a move leads to
 * `fire_threshold_alert`. A first round before the loop does the same without notifying, so
 * thresholds already passed stay silent. Queries are put off until the next threshold could be
 * reached, while the lease is refreshed on every pass.
 */
#include "hl-notify/alerts.h"

#include <algorithm>
#include <limits>
#include <set>

#include "hl-notify/log_target.h"

namespace hl::notify {
namespace {

constexpr Duration kPassInterval = std::chrono::seconds(10);

// How far an alert has come on one day.
struct Progress {
    Day day;
    Duration last_reached;
    Duration time_spent;
    Timestamp last_queried;
};

struct AlertState {
    std::string category;
    std::string label;
    // Kept sorted and without duplicates, as the searches with `upper_bound` need.
    std::set<Duration> thresholds;
    bool positive = false;
    Progress progress;
};

AlertState initial_state(const AlertConfig& alert) {
    AlertState state{.category = alert.category,
                     .label = alert.label.value_or(alert.category),
                     .positive = alert.positive};
    for (const std::uint64_t minutes : alert.thresholds_minutes) {
        constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();
        // Without the limit a huge setting would turn negative in the cast: 2^64 - 1 would become
        // -1.
        state.thresholds.insert(std::chrono::minutes(static_cast<std::int64_t>(std::min(minutes, kLargest))));
    }
    return state;
}

// Recorded time grows no faster than the clock, so asking any sooner could not change the alert.
Duration time_to_next_threshold(const AlertState& state, const Clock& clock) {
    const Progress& progress = state.progress;
    if (const auto next = state.thresholds.upper_bound(progress.last_reached);
        next != state.thresholds.end()) {
        // With 30 minutes reached, 60 next and 40 spent, the threshold is at least 20 minutes
        // away.
        return std::max(*next - progress.time_spent, Duration());
    }
    // With every threshold reached, nothing can happen before the day ends and the smallest one is
    // reached anew.
    const Duration rest_of_day = day_period(progress.day, clock.zone()).end - clock.now();
    return state.thresholds.empty() ? rest_of_day : rest_of_day + *state.thresholds.begin();
}

void refresh_threshold_alert(AlertState& state, const Clock& clock, Activity& activity) {
    Progress& progress = state.progress;
    // A new day clears the reached threshold, the time spent and the moment of the last query, so
    // each threshold can fire again.
    if (const Day today = clock.today(); today != progress.day) progress = {.day = today};

    const Timestamp now = clock.now();
    // A clock that was set back past the last answer must not hold up the next one for as long.
    const bool set_back = now < progress.last_queried;
    if (!set_back && now <= progress.last_queried + time_to_next_threshold(state, clock)) return;
    // Set before the answer is known, so a failed query also waits until the next threshold could
    // be reached, rather than being repeated on each pass.
    progress.last_queried = now;

    const auto durations = activity.query_category_durations(std::nullopt, Levels::All);
    if (!durations) {
        kLog.error("Error getting time for {}: {}", state.category, durations.error());
    } else if (const auto found = durations->find(state.category); found != durations->end()) {
        progress.time_spent = std::chrono::seconds(whole_seconds(found->second));
    }
}

// Moves on to the largest threshold that has been reached. False when that is nothing new.
bool advance(AlertState& state) {
    // `ahead` is the first threshold beyond the time spent, so the one before it is the largest
    // reached. With 15, 30 and 60 and 70 minutes spent, that is 60, and the smaller two are passed
    // over. A threshold of 0 never counts as new, since the day starts with 0 reached.
    const auto ahead = state.thresholds.upper_bound(state.progress.time_spent);
    if (ahead == state.thresholds.begin() || *std::prev(ahead) <= state.progress.last_reached) return false;
    state.progress.last_reached = *std::prev(ahead);
    return true;
}

void fire_threshold_alert(const AlertState& state, Notifier& notifier) {
    const std::string threshold = format_duration(state.progress.last_reached.whole_seconds());
    const std::string spent = format_duration(state.progress.time_spent.whole_seconds());
    const auto sent = notifier.send_notification({
        .kind = NotificationKind::Threshold,
        .title = state.positive ? "Goal reached!" : "Time spent",
        .message = threshold == spent ? fmt::format("{}: {}", state.label, threshold)
                                      : fmt::format("{}: {} ({})", state.label, threshold, spent),
    });
    if (!sent) kLog.error("Failed to send notification: {}", sent.error());
}

void refresh_lease(CapabilityLease& lease, const Clock& clock) {
    if (const auto written = lease.refresh_heartbeat(clock.now()); !written) {
        kLog.warn("Failed to refresh lease heartbeat: {}", written.error());
    }
}

}  // namespace

void threshold_alerts_monitor(Clock& clock, Activity& activity, Notifier& notifier, CapabilityLease& lease,
                              const std::vector<AlertConfig>& alerts) {
    kLog.info("Starting threshold alerts monitoring...");
    if (alerts.empty()) {
        kLog.info("No alerts configured, threshold monitoring disabled");
        while (clock.wait(kPassInterval)) refresh_lease(lease, clock);
        return;
    }

    kLog.info("Configured {} alert(s)", alerts.size());
    std::vector<AlertState> states;
    for (const AlertConfig& alert : alerts) {
        AlertState& state = states.emplace_back(initial_state(alert));
        refresh_threshold_alert(state, clock, activity);
        // The result is dropped on purpose: this marks what was reached before the start as done.
        advance(state);
    }
    do {
        for (AlertState& state : states) {
            refresh_threshold_alert(state, clock, activity);
            // The threshold already counts as reached when the notification is sent, so a failed
            // one is logged and not tried again.
            if (advance(state)) fire_threshold_alert(state, notifier);
        }
        refresh_lease(lease, clock);
    } while (clock.wait(kPassInterval));
    kLog.info("Shutdown signal received, stopping threshold alerts monitoring");
    kLog.info("Threshold alerts monitoring stopped");
}

}  // namespace hl::notify
