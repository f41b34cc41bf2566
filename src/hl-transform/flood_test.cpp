/*
 * Runs flood with a pulsetime of 5 s on lists written in the short notation. The first test
 * compares the events that come back, again as text, and the second compares the log lines
 * captured during one call.
 */
#include "hl-transform/flood.h"

#include "hl-transform/notation_test.h"
#include "support/log_capture.h"

namespace hl::transform {
namespace {

using namespace std::chrono_literals;
using test::events_from;
using test::notation;

// The pulsetime itself still counts: a gap from 1 to 6 closes, and one nanosecond more leaves it
// open. Different data ending at 1 and starting at 4 meet at 2.5. An overlap of 3 ns, from
// 0.999999997 to 1, has its middle at 0.9999999985, which becomes 0.999999998.
TEST(Flood, ClosesGapsUpToThePulsetimeAndSettlesOverlaps) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"0..0 a", ""},
        // Equal data: the longer takes over, and on a tie the earlier.
        {"#1 0..1 a | #2 4..6 a", "#2 0..6 a"},
        {"#1 0..2 a | #2 5..7 a", "#1 0..7 a"},
        {"0..1 a | 1..2 a | 3..4 a | 8..8 a", "0..8 a"},
        {"0..1 a | 6..7 a", "0..7 a"},
        {"0..1 a | 6.000000001..7 a", "0..1 a | 6.000000001..7 a"},
        {"0..100 a | 10..20 a | 30..110 a", "0..110 a"},
        // Different data meet in the middle, rounded down.
        {"4..6 b | 0..1 a", "0..2.5 a | 2.5..6 b"},
        {"0..1 a | 0.95..2 b", "0..0.975 a | 0.975..2 b"},
        {"0..1 a | 0.999999997..2 b", "0..0.999999998 a | 0.999999998..2 b"},
        // From an overlap of 0.1 s on, the later event cuts the earlier.
        {"0..1 a | 0.9..2 b", "0..0.9 a | 0.9..2 b"},
        {"0..100 a | 10..20 b", "0..10 a | 10..20 b"},
        {"0..9 a | 0..3 b", "0..9 a"},
        {"0..5 a | 5..5 b | 5..9 a", "0..9 a"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(notation(flood(events_from(input), 5s)), expected) << input;
    }
}

TEST(Flood, WarnsOfEachKindOfOverlapOnce) {
    const test::LogCapture log;
    (void)flood(
        events_from("0..1 x | 0.9..2 a | 1.95..3 a | 10..20 a | 11..20 a | 30..40 a | 38..50 b | 45..60 c"),
        5s);
    EXPECT_THAT(log.lines(), testing::ElementsAre(
                                 "WARN hl_transform::flood: Gap was of negative duration (-PT0.05Ss), but "
                                 "could be safely merged. This warning will only show once per batch.",
                                 "WARN hl_transform::flood: Gap was of negative duration and could NOT be "
                                 "safely merged (-PT2Ss). This warning will only show once per batch."));
}

}  // namespace
}  // namespace hl::transform
