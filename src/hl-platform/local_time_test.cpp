#include "hl-platform/local_time.h"

#include "support/results.h"

namespace hl::platform {
namespace {

TEST(LocalTime, TheOffsetIsLessThanADayEvenAtTheEndsOfTime) {
    for (const Timestamp extreme : {Timestamp::min(), Timestamp::max()}) {
        EXPECT_LT(std::abs(utc_offset_at(extreme)), 24 * 3600);
    }
}

}  // namespace
}  // namespace hl::platform
