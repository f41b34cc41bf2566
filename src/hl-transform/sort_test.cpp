/*
 * Tests the sorts on lists in the short notation, with letters as data to tell apart events that
 * tie.
 */
#include "hl-transform/sort.h"

#include "hl-transform/notation_test.h"

namespace hl::transform {
namespace {

using test::events_from;
using test::notation;

TEST(Sort, ByTimestampKeepsTheOrderOfTiesWhateverOrderTheListIsIn) {
    // The same events come in time order, newest first and mixed, so each of the three ways
    // through sort_by_timestamp is taken. All must give one result, with a, b, c in their listed
    // order.
    for (const char* input : {"1..2 a | 1..9 b | 1..3 c | 2..3 d | 5..6 e | 5..5 f",
                              "5..6 e | 5..5 f | 2..3 d | 1..2 a | 1..9 b | 1..3 c",
                              "1..2 a | 5..6 e | 1..9 b | 2..3 d | 5..5 f | 1..3 c"}) {
        EXPECT_EQ(notation(sort_by_timestamp(events_from(input))),
                  "1..2 a | 1..9 b | 1..3 c | 2..3 d | 5..6 e | 5..5 f");
        EXPECT_EQ(notation(sort_by_timestamp_and_duration(events_from(input))),
                  "1..2 a | 1..3 c | 1..9 b | 2..3 d | 5..5 f | 5..6 e");
    }
}

TEST(Sort, ByDurationPutsTheLongestFirstAndKeepsTheOrderOfTies) {
    // The lengths are 1, 5 and 1 s, so a stays before c although it starts later.
    EXPECT_EQ(notation(sort_by_duration(events_from("9..10 a | 0..5 b | 1..2 c"))),
              "0..5 b | 9..10 a | 1..2 c");
}

}  // namespace
}  // namespace hl::transform
