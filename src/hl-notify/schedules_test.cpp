#include "hl-notify/schedules.h"

#include "hl-notify/dispatch.h"
#include "hl-notify/fixture_test.h"

namespace hl::notify {
namespace {

class Schedules : public NotifyTest {
protected:
    Schedules() {
        // An hour for each day of the month, which shows what day a summary covers.
        day_result = [](const TimeInterval& day) { return work_result(3600 * day.start.to_civil().day); };
    }
};

TEST_F(Schedules, SumUpEachHourAtWhichTheUserIsKnownToBeThere) {
    presence_result = [this] {
        const int hour = clock.now().to_civil().hour;
        return hour == 0   ? R"([{"duration":0}])"
               : hour == 1 ? "[{}]"
               : hour == 2 ? "[]"
                           : R"([{"duration":60}])";
    };
    run_from_to("2025-02-04T22:20:00Z", "2025-02-05T04:30:00Z");
    hourly_checkin_thread(clock, activity, notifier);

    EXPECT_THAT(toasts, ElementsAre("04 23:00:00 Hourly summary | - 💼 Work: 4h",
                                    "05 03:00:00 Hourly summary | - 💼 Work: 4h",
                                    "05 04:00:00 Hourly summary | - 💼 Work: 5h"));
    EXPECT_EQ(log.count("INFO hl_notify: User is AFK, skipping hourly checkin"), 1U);
    EXPECT_EQ(log.count("WARN hl_notify: Can't determine AFK status, skipping hourly checkin"), 1U);
    EXPECT_EQ(log.count("ERROR hl_notify: Error getting AFK status: No query results"), 1U);
}

TEST_F(Schedules, SumUpNoHourTwiceWhenTheClockFallsBehind) {
    clock.lag = 2s;
    run_from_to("2025-02-04T12:20:00Z", "2025-02-04T14:30:00Z");
    // Fails a schedule that is stuck on one hour, instead of letting it run for ever.
    presence_result = [this, asked = 0]() mutable {
        if (++asked > 5) clock.set(at("2025-02-05T00:00:00Z"));
        return R"([{"duration":60}])";
    };
    hourly_checkin_thread(clock, activity, notifier);
    EXPECT_THAT(toasts, ElementsAre(HasSubstr("12:59:58"), HasSubstr("13:59:58")));
}

TEST_F(Schedules, GreetOnceADayWhenTheUserTurnsUpAndThenScoreYesterday) {
    settings["classes"] = R"([{"name":["Work"],"rule":{"type":"none"},"data":{"score":0.5}}])";
    presence_result = [this] {
        return fmt::format(R"([{{"duration":{}}}])", clock.now().to_civil().hour == 4 ? 0 : 60);
    };
    run_from_to("2025-02-04T10:02:00Z", "2025-02-06T03:59:00Z");
    new_day_thread(clock, activity, notifier, true);
    EXPECT_THAT(toasts, ElementsAre("05 05:02:00 New day | It is Wednesday, 2025-02-05",
                                    "05 05:02:05 Productivity Score | +2.0 (100.0% productive)"));

    toasts.clear();
    clock.time_zone = [](Timestamp) { return -2 * 3600; };
    run_from_to("2025-02-06T05:00:00Z", "2025-02-06T07:00:00Z");
    new_day_thread(clock, activity, notifier, false);
    EXPECT_THAT(toasts, ElementsAre("06 06:00:00 New day | It is Thursday, 2025-02-06"));
    EXPECT_EQ(log.count("local timezone: 2025-02-06 03:00:00 -0200"), 1U);
}

TEST_F(Schedules, TellOnceThatTheServerWentAndOnceThatItCameBack) {
    server_works = [this] { return clock.now().to_civil().minute != 1; };
    run_from_to("2025-02-04T12:00:00Z", "2025-02-04T12:03:00Z");
    server_monitor_thread(clock, client, notifier);
    EXPECT_THAT(toasts,
                ElementsAre("04 12:01:00 Server Unavailable | Horalog server is down. Data may not be saved!",
                            "04 12:02:00 Server Available | Horalog server is back online."));
}

TEST_F(Schedules, GiveTheServerFifteenSecondsToStartButOnlyForTheService) {
    server_works = [] { return false; };
    EXPECT_FALSE(wait_for_server(clock, client, NotifyCommand::Checkin));
    EXPECT_EQ(clock.uptime(), 0s);

    EXPECT_THAT(
        error_of(wait_for_server(clock, client, NotifyCommand::Start)).report(),
        ::testing::StartsWith("Error: Horalog server unavailable after 5 startup attempts\n\nCaused by:\n"
                              "    0: error decoding response body: missing field `hostname`"));
    EXPECT_EQ(clock.uptime(), 15s);
    EXPECT_EQ(requests_for("/info"), 6U);
    EXPECT_THAT(log.lines().back(),
                ::testing::AllOf(HasSubstr("(attempt 4/5)"), HasSubstr("; retrying in 8s")));
}

// A stop while the service waits is no failure to start.
TEST_F(Schedules, GiveUpWaitingForTheServerAtAStop) {
    server_works = [] { return false; };
    clock.shutdown_at = clock.now() + 4s;
    EXPECT_EQ(wait_for_server(clock, client, NotifyCommand::Start), false);
    EXPECT_EQ(requests_for("/info"), 3U);

    server_works = [] { return true; };
    EXPECT_EQ(wait_for_server(clock, client, NotifyCommand::Start), true);
}

}  // namespace
}  // namespace hl::notify
