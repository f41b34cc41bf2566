/*
 * Tests how fields from sub-watcher events are copied into base events, with v as the only field
 * to copy. One test follows where the pieces begin and end, the other which value stands in a
 * conflict and what an unknown policy gives.
 */
#include "hl-transform/merge_subwatcher_fields.h"

#include "hl-transform/notation_test.h"

namespace hl::transform {
namespace {

Result<std::string> merged(std::string_view base, std::string_view sub, std::string_view conflict) {
    const std::vector<std::string> fields{"v"};
    return merge_subwatcher_fields(test::events_from(base), test::events_from(sub), fields, conflict)
        .map(test::notation);
}

// In the fourth case u ends at 5, when t has been over since 3, so s takes over again until 9. In
// the last case the base events keep their order, and 5..6 s and 6..8 s stay apart because they
// come from different base events.
TEST(MergeSubwatcherFields, CutsBaseEventsWhereTheCoveringEventChanges) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"#1 0..10 a", "2..5 s", "#1 0..2 a | #1 2..5 s | #1 5..10 a"},
        {"5..10 a | 2..2 b", "0..5 s | 7..7 t | 10..12 u", "5..10 a | 2..2 b"},
        {"0..10 a", "3..4 t | 1..9 s", "0..1 a | 1..3 s | 3..4 t | 4..9 s | 9..10 a"},
        {"0..10 a", "0..9 s | 1..3 t | 2..5 u", "0..1 s | 1..2 t | 2..5 u | 5..9 s | 9..10 a"},
        // With equal starts the one that ends later wins, and then the one listed first.
        {"0..10 a", "0..4 s | 0..6 t | 0..6 u", "0..6 t | 6..10 a"},
        // The winner gives the fields even when it has none.
        {"0..10 a", R"(0..10 s | 4..6 {"w":1})", "0..4 s | 4..6 a | 6..10 s"},
        {"0..10 a", "0..5 s | 5..10 s", "0..10 s"},
        {"4..12 b | 0..6 a | 6..8 a", "5..20 s", "4..5 b | 5..12 s | 0..5 a | 5..6 s | 6..8 s"},
    };
    for (const auto& [base, sub, expected] : cases) {
        EXPECT_EQ(test::must(merged(base, sub, "sub_wins")), expected) << base << " with " << sub;
    }
}

// With base_wins the event that has a value comes back whole, and only the one without data takes
// s. The policy is checked even when both lists are empty, and its case matters.
TEST(MergeSubwatcherFields, FollowsTheConflictPolicy) {
    EXPECT_EQ(test::must(merged("0..10 a | 0..10", "2..5 s", "base_wins")),
              "0..10 a | 0..2 | 2..5 s | 5..10");
    EXPECT_EQ(test::error_of(merged("", "", "Base_wins")),
              R"(conflict must be 'base_wins' or 'sub_wins', got "Base_wins")");
}

}  // namespace
}  // namespace hl::transform
