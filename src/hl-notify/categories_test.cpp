/*
 * Drives the category rules through the fixture's settings, clock and log, with a switch that
 * makes the server fail.
 */
#include "hl-notify/categories.h"

#include "hl-notify/fixture_test.h"

namespace hl::notify {
namespace {

using Categories = NotifyTest;

// The failed first answer is cached as an empty list, so the defaults still hold at 299 seconds
// although the server works again. At 300 seconds the lifetime is over and the real setting is
// read.
TEST_F(Categories, AreAskedForEveryFiveMinutesWhateverTheAnswer) {
    CategoryRules rules(client, clock);
    settings["classes"] = R"([{"id":null,"name":["A","B"],"rule":{"type":"none"},"data":5,"other":1}])";
    server_works = [] { return false; };
    EXPECT_EQ(rules.get_categories(), default_categories());
    EXPECT_EQ(log.count("WARN hl_notify: Failed to get classes from server"), 1U);

    server_works = [] { return true; };
    clock.advance(299s);
    EXPECT_EQ(rules.get_categories(), default_categories());
    clock.advance(1s);
    EXPECT_THAT(rules.get_categories(), ElementsAre(client::CategoryRule{{"A", "B"}, {"none"}}));

    // Nor does a clock that is set back keep them for longer.
    settings["classes"] = R"([{"name":["C"],"rule":{"type":"none"}}])";
    // The cached answer now lies 24 hours ahead of the clock, which counts as stale, so the new
    // class shows at once.
    clock.set(clock.now() - 24h);
    EXPECT_THAT(rules.get_categories(), ElementsAre(client::CategoryRule{{"C"}, {"none"}}));
}

TEST_F(Categories, AreAllDiscardedForOneThatDoesNotRead) {
    // The second number is one more than an `int32_t` holds. The third case shows that null is not
    // the same as a missing `regex`.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name":["B"]})", "missing field `rule`"},
        {R"({"id":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"name":[],"rule":{"type":"regex","regex":null}})",
         "invalid type: unit value, expected a string"},
    };
    for (const auto& [item, reason] : cases) {
        // The first item is valid, written as an array in field order, yet it is dropped along
        // with the bad one.
        settings["classes"] = fmt::format(R"([[1,["A"],["none"]],{}])", item);
        // A new object for each case, as the cached empty list would otherwise hide the next
        // setting.
        EXPECT_EQ(CategoryRules(client, clock).get_categories(), default_categories());
        EXPECT_EQ(log.lines().back(),
                  fmt::format("WARN hl_notify: Failed to deserialize classes setting: {}", reason));
    }
}

TEST_F(Categories, TrimTheAlwaysActivePattern) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"("\u00a0Zoom Meeting\n")", "Zoom Meeting"}, {R"("  ")", std::nullopt}, {"5", std::nullopt}};
    for (const auto& [setting, pattern] : cases) {
        settings["always_active_pattern"] = setting;
        EXPECT_EQ(activity.rules().get_always_active_pattern(), pattern);
    }
}

}  // namespace
}  // namespace hl::notify
