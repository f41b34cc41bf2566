/*
 * Runs the whole monitor on a simulated clock and checks the notifications with the time at which
 * they appear. The fixture's scripted answers decide how much work the server reports, and the
 * number of requests shows how seldom the monitor asks.
 */
#include "hl-notify/alerts.h"

#include <limits>

#include "hl-notify/fixture_test.h"
#include "hl-platform/file_system.h"

namespace hl::notify {
namespace {

class Alerts : public NotifyTest {
protected:
    // The user works without a break from that time of each day.
    void work_from(Duration after_start_of_day) {
        day_result = [=, this](const TimeInterval& day) {
            // The day starts at 04:00, so an offset of 8h means work from noon on.
            const Duration worked = clock.now() - day.start - after_start_of_day;
            return worked > Duration() ? work_result(duration_as_seconds(worked)) : R"([{"duration":0}])";
        };
    }

    void monitor(const std::vector<AlertConfig>& alerts) {
        threshold_alerts_monitor(clock, activity, notifier, lease, alerts);
    }

    CapabilityLease lease{"host"};
};

TEST_F(Alerts, PassOverWhatWasReachedBeforeTheStartAndAskOnlyWhenItCanMatter) {
    work_from(8h);
    run_from_to("2025-02-04T12:40:00Z", "2025-02-04T13:30:00Z");
    monitor(
        {{"Work", "💼", {60, 15, 30, 0}, true}, {"Idle", {}, {std::numeric_limits<std::uint64_t>::max()}}});
    // At 12:40 there are 40 minutes, so 15 and 30 pass silently and the next query is due 20
    // minutes later. The pass at exactly 13:00:00 still waits; the one at 13:00:10 asks and finds
    // the hour complete.
    EXPECT_THAT(toasts, ElementsAre("04 13:00:10 Goal reached! | 💼: 1h"));
    EXPECT_EQ(requests_for("/query"), 2U);
}

TEST_F(Alerts, NameOnlyTheLargestOfThresholdsCrossedTogether) {
    day_result = [](const TimeInterval&) { return work_result(70 * 60); };
    server_works = [this] { return clock.now() > at("2025-02-04T12:01:00Z"); };
    run_from_to("2025-02-04T12:00:00Z", "2025-02-04T12:30:00Z");
    monitor({{"Work > Code", {}, {15, 30, 60}}});
    // The query at 12:00:00 fails, and the next is due only after the 15 minutes to the first
    // threshold. By then all three are crossed, and one notification names the largest.
    EXPECT_THAT(toasts, ElementsAre("04 12:15:10 Time spent | Work > Code: 1h (1h 10m)"));
    EXPECT_EQ(log.count("ERROR hl_notify: Error getting time for Work > Code: error decoding response body"),
              1U);
}

TEST_F(Alerts, ArmAgainAtFourWithNoneOfYesterdaysTime) {
    work_from(10min);
    run_from_to("2025-02-05T03:59:30Z", "2025-02-05T05:00:00Z");
    monitor({{"Work", {}, {15, 30}}});
    // The new day's first answer is zero, so the next query comes at 04:15:10 and finds 5 min 10
    // s. The remaining 9 min 50 s lead to the pass at 04:25:10.
    EXPECT_THAT(toasts,
                ElementsAre("05 04:25:10 Time spent | Work: 15m", "05 04:40:10 Time spent | Work: 30m"));
}

TEST_F(Alerts, AskAtOnceWhenTheClockIsSetBackPastTheLastAnswer) {
    day_result = [this, asked = 0](const TimeInterval&) mutable {
        if (++asked > 1) return work_result(70 * 60);
        // The clock jumps back while the query is under way, so the time noted for that query lies
        // an hour ahead of the clock.
        clock.set(clock.now() - 1h);
        return work_result(50 * 60);
    };
    run_from_to("2025-02-04T12:00:00Z", "2025-02-04T12:05:00Z");
    monitor({{"Work", {}, {60}}});
    // Ten minutes after the answer that came as the clock went back, not ten minutes after 12:00.
    EXPECT_THAT(toasts, ElementsAre("04 11:10:10 Time spent | Work: 1h (1h 10m)"));
}

TEST_F(Alerts, KeepTheLeaseAliveEvenWhenThereAreNone) {
    run_from_to("2025-02-04T12:00:00Z", "2025-02-04T12:00:35Z");
    monitor({});
    // Passes are ten seconds apart, so the last one before the end at 12:00:35 is at 12:00:30.
    EXPECT_THAT(must(platform::read_file(must(capability_lease_path()))), HasSubstr("2025-02-04T12:00:30Z"));
    EXPECT_EQ(requests_for("/"), 0U);
}

}  // namespace
}  // namespace hl::notify
