/*
 * Turns the time spent per category into summary notifications. Each path queries the durations,
 * formats them into entries and hands a notification to the notifier, unless there are no entries.
 * Errors go back to the caller, except for the toasts of the initial checkins, where they end in
 * the log.
 */
#include "hl-notify/checkin.h"

#include <vector>

#include "hl-notify/log_target.h"

namespace hl::notify {
namespace {

constexpr const char* kYesterdayTitle = "Time yesterday";

Notification checkin(std::string title, const std::vector<SummaryEntry>& entries) {
    return {NotificationKind::Checkin, std::move(title), summary_lines(entries)};
}

// Formatting runs only on a query that succeeded; an error passes through unchanged.
NotifyResult<std::vector<SummaryEntry>> summary_of(Activity& activity, std::optional<Day> day) {
    return activity.query_category_durations(day, Levels::Top).map(format_checkin_message);
}

NotifyResult<> send_summary(Notifier& notifier, const std::string& title,
                            const std::vector<SummaryEntry>& entries) {
    if (!entries.empty()) HL_TRY(notifier.send_notification(checkin(title, entries)));
    return {};
}

// Both days are queried before anything is forwarded, so if today's query fails, yesterday's
// summary is not printed either. A day without entries is left out of the batch.
NotifyResult<> forward_initial_checkins(Activity& activity, Notifier& notifier) {
    HL_TRY_ASSIGN(const auto yesterday, summary_of(activity, activity.yesterday()));
    HL_TRY_ASSIGN(const auto today, summary_of(activity, std::nullopt));
    std::vector<Notification> batch;
    if (!yesterday.empty()) batch.push_back(checkin(kYesterdayTitle, yesterday));
    if (!today.empty()) batch.push_back(checkin(kTodayTitle, today));
    HL_TRY(notifier.forward(batch));
    return {};
}

}  // namespace

// The title is not derived from `day`; the caller must pass two that match.
NotifyResult<> send_checkin(Activity& activity, Notifier& notifier, const std::string& title,
                            std::optional<Day> day) {
    kLog.info("Sending checkin: {}", title);
    HL_TRY_ASSIGN(const auto entries, summary_of(activity, day));
    return send_summary(notifier, title, entries);
}

NotifyResult<> send_detailed_checkin(Activity& activity, Notifier& notifier) {
    const std::string title = "Detailed Time Summary";
    kLog.info("Sending detailed checkin: {}", title);
    HL_TRY_ASSIGN(const auto durations, activity.query_category_durations(std::nullopt, Levels::All));
    return send_summary(notifier, title, format_detailed_message(durations));
}

// With output only, the first error is returned. Otherwise each day is tried on its own, so a
// failed query for yesterday still lets today's toast appear, and the result is success whatever
// happened.
NotifyResult<> send_initial_checkins(Activity& activity, Notifier& notifier) {
    kLog.info("Sending initial checkins (batched)");
    if (notifier.output_only()) return forward_initial_checkins(activity, notifier);

    if (const auto sent = send_checkin(activity, notifier, kYesterdayTitle, activity.yesterday()); !sent) {
        kLog.warn("Failed to send yesterday checkin: {} (continuing anyway)", sent.error());
    }
    if (const auto sent = send_checkin(activity, notifier, kTodayTitle); !sent) {
        kLog.warn("Failed to send initial checkin: {} (continuing anyway)", sent.error());
    }
    return {};
}

}  // namespace hl::notify
