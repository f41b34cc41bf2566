/*
 * Calls merge_heartbeat on pairs of events, one table for those that merge and one for those that
 * do not. A merge is judged by the text of its event, a refusal by the single debug line it logs,
 * since the return value is the same for each reason.
 */
#include "hl-transform/heartbeat.h"

#include <limits>

#include "hl-transform/notation_test.h"
#include "support/log_capture.h"

namespace hl::transform {
namespace {

using test::event_from;

// The last event is 10..20 throughout. NaN acts like 0, so a heartbeat at 20 still merges. A
// pulsetime of 2.5 ns has to count as 3 ns for the heartbeat that starts 3 ns after the end.
TEST(MergeHeartbeat, CoversBothEventsAndHasNoId) {
    const struct {
        const char* heartbeat;
        double pulsetime;
        const char* merged;
    } cases[] = {
        {"10..10 a", 0, "10..20 a"},
        {"12..15 a", 0, "10..20 a"},
        {"10..30 a", 0, "10..30 a"},
        {"25..26 a", 5, "10..26 a"},
        {"20..21 a", std::numeric_limits<double>::quiet_NaN(), "10..21 a"},
        {"20.000000003..21 a", 0.0000000025, "10..21 a"},
        {"1000000..1000000 a", 1e300, "10..1000000 a"},
    };
    for (const auto& [heartbeat, pulsetime, merged] : cases) {
        const auto result = merge_heartbeat(event_from("#7 10..20 a"), event_from(heartbeat), pulsetime);
        // Must stop the test on failure, because the next line reads the result.
        ASSERT_TRUE(result) << heartbeat;
        EXPECT_EQ(test::notation({*result}), merged);
    }
}

// Data that differ only as 1 and 1.0 are different. A pulsetime of -0.5 ns already shuts out a
// heartbeat right at the end. In the overflow case the huge pulsetime lets the heartbeat past the
// gap check, so that the span of 18e9 s is what fails.
TEST(MergeHeartbeat, SaysWhyItRefuses) {
    const struct {
        const char* last;
        const char* heartbeat;
        double pulsetime;
        const char* reason;
    } cases[] = {
        {R"(0..1 {"n":1})", R"(1..1 {"n":1.0})", 5, "Can't merge, data is different"},
        {"10..20", "9.999999999..30", 5, "Can't merge, last event timestamp is after heartbeat timestamp"},
        {"10..20", "25.000000001..26", 5, "Can't merge, heartbeat timestamp is after last event endtime"},
        {"10..20", "20..21", -0.0000000005, "Can't merge, heartbeat timestamp is after last event endtime"},
        {"10..20", "10..10", -1e300, "Can't merge, heartbeat timestamp is after last event endtime"},
        {"-9e9..-9e9", "0..9e9", 1e300, "Merging heartbeats would overflow the duration, refusing to merge!"},
        {"10..8", "10..9", 5, "Merging heartbeats would result in a negative duration, refusing to merge!"},
    };
    for (const auto& [last, heartbeat, pulsetime, reason] : cases) {
        // A new capture for each case, so that the list holds only that case's line.
        const test::LogCapture log;
        EXPECT_FALSE(merge_heartbeat(event_from(last), event_from(heartbeat), pulsetime)) << heartbeat;
        EXPECT_THAT(log.lines(),
                    testing::ElementsAre(fmt::format("DEBUG hl_transform::heartbeat: {}", reason)));
    }
}

}  // namespace
}  // namespace hl::transform
