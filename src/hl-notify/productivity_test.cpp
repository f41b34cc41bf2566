#include "hl-notify/productivity.h"

#include "hl-notify/setting.h"
#include "support/results.h"

namespace hl::notify {
namespace {

TEST(Productivity, WeighsHoursByTheNearestScore) {
    const auto classes = test::must(from_setting<std::vector<ClassSetting>>(test::parsed(R"([
        [0, ["Work"], ["none"], {"score": 2}],
        [1, ["Work", "Code"], ["none"], {"score": "high"}],
        [2, ["Work", "Code"], ["none"], {"score": 100}],
        [3, ["Work", "Mail"], ["none"], {"score": 0}],
        [4, ["Media", "Games"], ["none"], {"score": "-1e0"}]])")));
    const std::pair<CategoryDurations, std::optional<std::string>> cases[] = {
        {{{"All", 10800}, {"Work > Code > Tests", 7200}, {"Media > Games", 3600}}, "+3.0 (66.7% productive)"},
        {{{"Media > Games", 5400}}, "-1.5 (0.0% productive)"},
        {{{"Work > Mail", 60}, {"Media", 60}}, "+0.0 (0.0% productive)"},
        {{{"All", 60}}, std::nullopt},
    };
    for (const auto& [durations, message] : cases)
        EXPECT_EQ(productivity_message(durations, classes), message);
    EXPECT_EQ(productivity_message({{"Work", 60}}, {}), std::nullopt);
}

}  // namespace
}  // namespace hl::notify
