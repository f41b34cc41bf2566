/*
 * Runs `Activity` against scripted server answers and a clock set by hand. It covers odd results,
 * the lifetime of today's cached answer and the threshold for presence.
 */
#include "hl-notify/activity.h"

#include "hl-notify/fixture_test.h"

namespace hl::notify {
namespace {

using Activities = NotifyTest;

TEST_F(Activities, MakeTheMostOfAnOddResult) {
    // In the first case 1 + 2 + 4 + 8 = 15 is the total, as the result has none of its own. The 16
    // lacks a category, "32" is text and 7 is no object, so these three are skipped. In the second
    // case the server's 9 replaces the category named "All".
    const std::pair<const char*, CategoryDurations> cases[] = {
        {R"([{"cat_events":[{"duration":1,"data":{"$category":["Work",5,"Docs"]}},
                            {"duration":2,"data":{"$category":[]}}, {"duration":4,"data":{"$category":null}},
                            {"duration":8,"data":{"$category":"Plain"}}, {"duration":16,"data":{}},
                            {"duration":"32","data":{"$category":["Work"]}}, 7]}])",
         {{"All", 15}, {"Work > Docs", 1}, {"Unknown", 6}, {"Plain", 8}}},
        {R"([{"duration":9,"cat_events":[{"duration":1,"data":{"$category":["All"]}}]}])", {{"All", 9}}},
        {"[null]", {{"All", 0}}},
    };
    for (const auto& [result, durations] : cases) {
        day_result = [text = result](const TimeInterval&) { return text; };
        // Asking for yesterday bypasses the cache; for today, the second case would get the answer
        // of the first.
        EXPECT_EQ(must(activity.query_category_durations(activity.yesterday(), Levels::Leaves)), durations);
    }
    day_result = [](const TimeInterval&) { return "[]"; };
    EXPECT_EQ(error_of(activity.query_category_durations({}, Levels::Leaves)).message, "No query results");
}

TEST_F(Activities, RememberTodayForAMinuteButNotIntoTheNextDay) {
    // The time reported for "Work" is the day of the month on which the queried period starts, so
    // the number tells which day was asked for. Before 04:00 on the 5th that is still 4.
    day_result = [](const TimeInterval& period) { return work_result(period.start.to_civil().day); };
    const auto day_asked_for = [&] {
        return must(activity.query_category_durations({}, Levels::Top)).at("Work");
    };

    clock.set(at("2025-02-05T03:58:30Z"));
    EXPECT_EQ(day_asked_for(), 4);
    clock.advance(59s);
    EXPECT_EQ(day_asked_for(), 4);
    EXPECT_EQ(requests_for("/query"), 1U);
    // At exactly 60 seconds the answer has expired, while at 59 it was still served.
    clock.advance(1s);
    EXPECT_EQ(day_asked_for(), 4);
    EXPECT_EQ(requests_for("/query"), 2U);
    // It is now 04:00:00. The cached answer is only 30 seconds old, but it belongs to the day that
    // has just ended.
    clock.advance(30s);
    EXPECT_EQ(day_asked_for(), 5);

    // A clock set back within the day asks again, instead of keeping the answer until it is there again.
    clock.set(at("2025-02-05T12:00:00Z"));
    EXPECT_EQ(day_asked_for(), 5);
    clock.set(at("2025-02-05T08:00:00Z"));
    EXPECT_EQ(day_asked_for(), 5);
    EXPECT_EQ(requests_for("/query"), 5U);
}

TEST_F(Activities, TakeMoreThanTenSecondsForPresence) {
    // Exactly ten seconds is not enough, and a null duration leaves the question open instead of
    // meaning absence.
    const std::pair<const char*, std::optional<bool>> cases[] = {{R"([{"duration":10.0}])", false},
                                                                 {R"([{"duration":11}])", true},
                                                                 {R"([{"duration":null}])", std::nullopt}};
    for (const auto& [result, active] : cases) {
        presence_result = [text = result] { return text; };
        EXPECT_EQ(must(activity.check_user_active()), active) << result;
    }
}

}  // namespace
}  // namespace hl::notify
