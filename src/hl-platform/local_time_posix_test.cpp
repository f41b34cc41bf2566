#include "hl-platform/local_time.h"

#include "support/program.h"
#include "support/results.h"

namespace hl::platform {
namespace {

using test::at;

TEST(LocalTime, FollowsTzAcrossChangesOfTheClocks) {
    const test::ScopedEnvironment zone(EnvironmentChanges{{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"}});
    EXPECT_EQ(format_local_time("%Y-%m-%d %H:%M %z", at("2024-06-30T22:30:00Z")), "2024-07-01 00:30 +0200");
    EXPECT_EQ(format_local_time("%H:%M %z", at("2024-03-31T00:59:00Z")), "01:59 +0100");
    EXPECT_EQ(format_local_time("%H:%M %z", at("2024-03-31T01:00:00Z")), "03:00 +0200");
    EXPECT_EQ(utc_offset_at(at("2024-10-27T00:59:59Z")), 7200);
    EXPECT_EQ(utc_offset_at(at("2024-10-27T01:00:00Z")), 3600);
}

}  // namespace
}  // namespace hl::platform
