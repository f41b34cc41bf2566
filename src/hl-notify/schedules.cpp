#include "hl-notify/schedules.h"

#include "hl-notify/checkin.h"
#include "hl-notify/log_target.h"
#include "hl-notify/productivity.h"

namespace hl::notify {
namespace {

using namespace std::chrono_literals;

constexpr Duration kRescheduleDelay = 1min;
constexpr Duration kNewDayInterval = 5min;
constexpr Duration kServerCheckInterval = 10s;
constexpr Duration kScoreDelay = 5s;

// A wait can end just before the wall clock shows its hour, and that clock can be set back; neither may bring
// an hour up again. But a clock that was out by days is believed once it is put right.
Timestamp hours_left_from(Timestamp now, Timestamp last_hour) {
    return last_hour > now && last_hour - now < 24h ? last_hour : now;
}

void send_hourly_checkin(Activity& activity, Notifier& notifier) {
    const auto active = activity.check_user_active();
    if (!active) {
        kLog.error("Error getting AFK status: {}", active.error());
    } else if (!active->has_value()) {
        kLog.warn("Can't determine AFK status, skipping hourly checkin");
    } else if (!**active) {
        kLog.info("User is AFK, skipping hourly checkin");
    } else {
        kLog.info("User is active, sending hourly checkin");
        if (const auto sent = send_checkin(activity, notifier, "Hourly summary"); !sent) {
            kLog.error("Failed to send hourly checkin: {}", sent.error());
        }
    }
}

bool is_there_to_greet(Activity& activity) {
    const auto active = activity.check_user_active();
    if (!active) {
        kLog.error("Error getting AFK status: {}", active.error());
    } else if (!active->has_value()) {
        kLog.warn("Can't determine AFK status, skipping new day check");
    } else if (!**active) {
        kLog.debug("User is AFK, not sending new day notification yet");
    }
    return active && active->value_or(false);
}

void greet(Notifier& notifier, Day day) {
    kLog.info("New day, sending notification");
    const std::string message = fmt::format("It is {}, {}", weekday_name(day), format_day(day));
    if (const auto sent = notifier.send_notification({NotificationKind::NewDay, "New day", message}); !sent) {
        kLog.error("Failed to send new day notification: {}", sent.error());
    }
}

std::string local_time(const Clock& clock) {
    return format_local_time("%Y-%m-%d %H:%M:%S %z", clock.now(), clock.zone());
}

void announce_server_online(Notifier& notifier) {
    kLog.info("Server is back online");
    const auto sent = notifier.send_notification(
        {NotificationKind::ServerStatus, "Server Available", "Horalog server is back online."});
    if (!sent) kLog.error("Failed to send server available notification: {}", sent.error());
}

void announce_server_offline(Notifier& notifier) {
    kLog.warn("Server went offline");
    const auto sent = notifier.send_notification({NotificationKind::ServerStatus, "Server Unavailable",
                                                  "Horalog server is down. Data may not be saved!"});
    if (!sent) kLog.error("Failed to send server unavailable notification: {}", sent.error());
}

}  // namespace

void hourly_checkin_thread(Clock& clock, Activity& activity, Notifier& notifier) {
    kLog.info("Starting hourly checkin thread");
    Timestamp last_hour;
    while (true) {
        const Timestamp now = clock.now();
        const auto hour = next_full_hour(hours_left_from(now, last_hour), clock.zone());
        if (!hour) {
            kLog.error("Unable to schedule hourly checkin: {}", hour.error());
            if (!clock.wait(kRescheduleDelay)) break;
        } else if (clock.wait(*hour - now)) {
            last_hour = *hour;
            send_hourly_checkin(activity, notifier);
        } else {
            kLog.info("Shutdown signal received, stopping hourly checkin thread");
            break;
        }
    }
    kLog.info("Hourly checkin thread stopped");
}

void new_day_thread(Clock& clock, Activity& activity, Notifier& notifier, bool productivity_score) {
    kLog.info("Starting new day notification thread");
    Day last_day = clock.today();
    kLog.info("Starting new day detection with local timezone: {}", local_time(clock));
    do {
        const Day day = clock.today();
        kLog.debug("Checking new day: current local time = {}, day = {}", local_time(clock), format_day(day));
        if (day != last_day && is_there_to_greet(activity)) {
            greet(notifier, day);
            if (productivity_score) delayed_productivity_score_thread(clock, activity, notifier);
            last_day = day;
        }
        kLog.debug("Using 5-minute polling for new day detection");
        kLog.debug("New day thread sleeping for 5 minutes until next check");
    } while (clock.wait(kNewDayInterval));
    kLog.info("Shutdown signal received, stopping new day notification thread");
    kLog.info("New day notification thread stopped");
}

void server_monitor_thread(Clock& clock, const client::NotifyClient& client, Notifier& notifier) {
    kLog.info("Starting server monitor thread");
    bool was_online = true;
    do {
        const bool online = client.get_info().has_value();
        if (online && !was_online) announce_server_online(notifier);
        if (!online && was_online) announce_server_offline(notifier);
        was_online = online;
    } while (clock.wait(kServerCheckInterval));
    kLog.info("Shutdown signal received, stopping server monitor thread");
    kLog.info("Server monitor thread stopped");
}

void delayed_productivity_score_thread(Clock& clock, Activity& activity, Notifier& notifier) {
    if (!clock.wait(kScoreDelay)) return;
    if (const auto sent = send_productivity_score(activity, notifier); !sent) {
        kLog.warn("Failed to send yesterday's productivity score: {}", sent.error());
    }
}

}  // namespace hl::notify
