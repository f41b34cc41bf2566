#include "hl-notify/summary.h"

#include <gtest/gtest.h>

namespace hl::notify {
namespace {

TEST(Summary, ShowsSecondsOnlyBelowAMinute) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0s"},        {59, "59s"},        {61, "1m"},    {3599, "59m"},       {3600, "1h"},
        {8100, "2h 15m"}, {86399, "23h 59m"}, {86401, "1d"}, {90061, "1d 1h 1m"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(format_duration(seconds), text);
}

TEST(Summary, GroupsPathsWithoutAddingToTheTotal) {
    const CategoryDurations day{
        {"All", 100}, {"A > B > C", 10}, {"A > D", 20}, {"All > Sorts", 30}, {"E", 40}};
    EXPECT_EQ(top_level_durations(day), (CategoryDurations{{"All", 100}, {"A", 30}, {"E", 40}}));
    EXPECT_EQ(all_level_durations(day), (CategoryDurations{{"All", 100},
                                                           {"A", 30},
                                                           {"A > B", 10},
                                                           {"A > B > C", 10},
                                                           {"A > D", 20},
                                                           {"All > Sorts", 30},
                                                           {"E", 40}}));
}

TEST(Summary, ListsTheLargestCategoriesAboveTwoPercent) {
    const CategoryDurations day{{"All", 1000},  {"WORK > Code", 400}, {"Writing", 300}, {" work", 59.9},
                                {"Games", 100}, {"Small", 20.5},      {"Tiny", 20}};
    EXPECT_EQ(summary_lines(format_checkin_message(day)),
              "- 💼 WORK: 6m\n- ✍️ Writing: 5m\n- 🎮 Games: 1m\n- 📊  work: 59s");

    const auto detailed = format_detailed_message(day);
    EXPECT_EQ(detailed.front().label, "📊 WORK > Code");
    EXPECT_EQ(detailed.back().label, "📊 Small");

    EXPECT_TRUE(top_categories({{"All", 0}, {"Work", 5}}, 4).empty());
    EXPECT_TRUE(top_categories({{"Work", 5}}, 4).empty());
}

}  // namespace
}  // namespace hl::notify
