/*
 * Tests merge_events_by_keys on lists in the short notation: the sums, the dropped events and the
 * values that must not share a group.
 */
#include "hl-transform/merge.h"

#include "hl-transform/notation_test.h"

namespace hl::transform {
namespace {

std::string merged(std::string_view events, const std::vector<std::string>& keys) {
    return test::notation(merge_events_by_keys(test::events_from(events), keys));
}

// The three events with a last 1, 3 and 1 s less the one without data: 1 + 3 = 4 s from the first
// start, hence 5..9, although the second began at 0.
TEST(Merge, SumsEachGroupIntoItsFirstEvent) {
    EXPECT_EQ(merged(R"(#1 5..6 a | 6..8 b | 8..9 | 0..3 {"v":"a","w":1})", {"v"}), "#1 5..9 a | 6..8 b");
    EXPECT_EQ(merged(R"(0..1 a | 1..2 {"v":"a","w":1})", {"v", "w"}), R"(1..2 {"v":"a","w":1})");
    EXPECT_EQ(merged("0..1 a", {}), "");
}

TEST(Merge, KeepsApartValuesThatOnlyLookAlike) {
    const char* events = R"(0..1 {"a":1,"b":5.5} | 1..2 {"a":1.5,"b":5} | 2..3 {"a":1.0,"b":5.5})";
    EXPECT_EQ(merged(events, {"a", "b"}), events);
}

}  // namespace
}  // namespace hl::transform
