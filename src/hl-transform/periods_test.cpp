
/*
 * Tests three functions that each take two event lists and return one: the union of periods, the
 * part of events inside filters, and the second list fitted around the first. They share a
 * signature, so one helper runs a table of cases for whichever it is given and compares the
 * results in the short notation.
 */
#include "hl-transform/filter_period.h"
#include "hl-transform/notation_test.h"
#include "hl-transform/period_union.h"
#include "hl-transform/union_no_overlap.h"

namespace hl::transform {
namespace {

using test::events_from;
using test::notation;

struct Case {
    const char* first;
    const char* second;
    const char* expected;
};

// Both lists are parsed anew for each case and handed over by value. A failure names the two
// inputs, since the comparison shows only the results.
void check(std::vector<Event> (*transform)(std::vector<Event>, std::vector<Event>),
           std::initializer_list<Case> cases) {
    for (const auto& [first, second, expected] : cases) {
        EXPECT_EQ(notation(transform(events_from(first), events_from(second))), expected)
            << first << " with " << second;
    }
}

// 10..20 and 0..10 only touch, yet become one period with the id of the earlier, #1. The gap from
// 10 to 11 in the last case is enough to keep periods apart.
TEST(PeriodUnion, JoinsPeriodsThatOverlapOrTouch) {
    check(period_union, {
                            {"", "", ""},
                            {"#2 10..20 a", "#1 0..10 b", "#1 0..20"},
                            {"#1 0..10 a", "#2 0..4 b | #3 2..5 b", "#1 0..10"},
                            {"#3 30..40 a | #1 0..10 a", "#2 11..12 b", "#1 0..10 | #2 11..12 | #3 30..40"},
                        });
}

// An event with a length that only touches a filter is dropped, as 0..10 is by 10..20, but an
// instant on either edge of the filter is kept. Of the overlapping filters, 2..8 adds nothing and
// 5..20 counts only from 10.
TEST(FilterPeriodIntersect, KeepsWhatLiesInsideTheFilters) {
    check(filter_period_intersect,
          {
              {"#1 0..100 a", "30..40 | 10..20", "#1 10..20 a | #1 30..40 a"},
              {"0..10 a | 20..30 b", "10..20", ""},
              {"0..10 a", "", ""},
              {"5..15 b | 0..10 a", "0..20", "0..10 a | 5..15 b"},
              {"0..10 a | 10..20 b | 20..30 c", "5..25", "5..10 a | 10..20 b | 20..25 c"},
              // Filters that overlap count no moment twice.
              {"0..30 a", "0..10 | 2..8 | 5..20", "0..10 a | 10..20 a"},
              {"10..10 a | 20..20 b | 21..21 c", "10..20", "10..10 a | 20..20 b"},
              {"0..10 a", "4..4", "4..4 a"},
          });
}

TEST(UnionNoOverlap, FitsTheSecondListAroundTheFirst) {
    check(union_no_overlap,
          {
              {"", "5..6 b | 0..1 a", "0..1 a | 5..6 b"},
              {"#1 10..20 a", "#2 0..30 b", "0..10 b | #1 10..20 a | 20..30 b"},
              {"10..20 a", "#1 0..10 b | #2 12..18 c | #3 20..30 d", "#1 0..10 b | 10..20 a | #3 20..30 d"},
              {"10..20 a", "#1 12..30 b | #2 15..25 c", "10..20 a | 20..30 b | #2 15..25 c"},
              {"10..20 a | 30..40 a", "0..50 b", "0..10 b | 10..20 a | 20..30 b | 30..40 a | 40..50 b"},
              {"5..5 a", "0..10 b", "0..5 b | 5..5 a | 5..10 b"},
              // Instants stay before the first list's event and vanish inside it.
              {"10..20 a", "0..30 b | 4..4 c | 6..6 d | 15..15 e",
               "0..10 b | 4..4 c | 6..6 d | 10..20 a | 20..30 b"},
          });
}

}  // namespace
}  // namespace hl::transform
