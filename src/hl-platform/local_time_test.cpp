#include "hl-platform/local_time.h"

#include "support/results.h"

namespace hl::platform {
namespace {

TEST(LocalTime, AReadingLeadsBackToItsInstant) {
    for (const char* text : {"2024-01-15T12:00:30.5Z", "2024-07-15T23:59:59Z"}) {
        EXPECT_EQ(from_local_time(to_local_time(test::at(text))), test::at(text));
    }
    EXPECT_EQ(from_local_time({.year = 2023, .month = 2, .day = 29}), std::nullopt);
    for (const Timestamp extreme : {Timestamp::min(), Timestamp::max()}) {
        EXPECT_LT(std::abs(utc_offset_at(extreme)), 24 * 3600);
    }
}

}  // namespace
}  // namespace hl::platform
