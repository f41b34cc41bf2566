#include "hl-platform/local_time.h"

#include "support/program.h"
#include "support/results.h"

namespace hl::platform {
namespace {

using test::at;

TEST(LocalTime, FollowsTzAcrossChangesOfTheClocks) {
    const test::ScopedEnvironment zone(EnvironmentChanges{{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"}});
    EXPECT_EQ(format_local_time("%Y-%m-%d %H:%M %z", at("2024-06-30T22:30:00Z")), "2024-07-01 00:30 +0200");

    const std::pair<CivilTime, const char*> cases[] = {
        {{2024, 3, 31, 1, 59}, "2024-03-31T00:59:00Z"},
        {{2024, 3, 31, 2, 30}, "2024-03-31T01:30:00Z"},  // skipped
        {{2024, 3, 31, 3, 0}, "2024-03-31T01:00:00Z"},
        {{2024, 10, 27, 2, 30}, "2024-10-27T00:30:00Z"},  // repeated
        {{2024, 10, 27, 3, 0}, "2024-10-27T02:00:00Z"},
    };
    for (const auto& [reading, instant] : cases) EXPECT_EQ(from_local_time(reading), at(instant));
}

}  // namespace
}  // namespace hl::platform
