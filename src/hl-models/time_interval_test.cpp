/*
 * Checks which texts count as an interval and when two intervals can be united.
 */
#include "hl-models/time_interval.h"

#include "support/results.h"

namespace hl {
namespace {

using namespace std::chrono_literals;

TEST(TimeInterval, IsTwoStrictTimestampsInAnyOrder) {
    // A space instead of "T" and a lowercase "z" are accepted, and so is an end before the start,
    // which makes the duration negative.
    const auto interval = parse_time_interval("2001-02-02T01:01:01+01:00/2000-01-01 00:00:00.5z");
    ASSERT_TRUE(interval);
    EXPECT_EQ(format_time_interval(*interval), "2001-02-02T00:01:01+00:00/2000-01-01T00:00:00.500+00:00");
    EXPECT_LT(time_interval_duration(*interval), Duration());

    // The last text fails only because its first offset lacks the colon.
    for (const auto* text : {"", "2000-01-01T00:00:00Z", "2000-01-01T00:00:00Z/2000-01-02T00:00:00Z/",
                             "2000-01-01T00:00:00+0000/2000-01-02T00:00:00Z"}) {
        EXPECT_FALSE(parse_time_interval(text)) << text;
    }
}

TEST(TimeInterval, TouchingIntervalsUnite) {
    const Timestamp t;
    EXPECT_EQ(time_interval_union({t + 1s, t + 2s}, {t, t + 1s}), (TimeInterval{t, t + 2s}));
    // A gap of a single nanosecond is enough to keep them apart.
    EXPECT_FALSE(time_interval_union({t, t + 1s}, {t + 1s + 1ns, t + 2s}));
}

}  // namespace
}  // namespace hl
