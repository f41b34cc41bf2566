/*
 * Runs the calendar's day and hour arithmetic over tables of instants, each paired with a zone
 * whose offset changes once. Expected values are parsed before they are compared.
 */
#include "hl-notify/calendar.h"

#include "hl-notify/fixture_test.h"

namespace hl::notify {
namespace {

// From 02:00 to 03:00, and from 03:00 back to 02:00.
const TimeZone kSpring = zone_changing_at("2025-03-30T01:00:00Z", 1h, 2h);
const TimeZone kAutumn = zone_changing_at("2025-10-26T01:00:00Z", 2h, 1h);

// The first five rows sit on either side of 04:00. In the sixth, clocks jump from 03:30 to 04:30,
// so the day begins where 04:00 would have been, now shown as 05:00. In the last, 04:00 comes at
// 03:00Z and again at 04:00Z; the day begins at the first and lasts 25 hours.
TEST(Calendar, ADayRunsFromFourToFourInLocalTime) {
    const struct {
        const char* instant;
        TimeZone zone;
        const char* period;
    } cases[] = {
        {"2025-01-01T03:59:59+01:00", kSpring, "2024-12-31T04:00:00+01:00/2025-01-01T04:00:00+01:00"},
        {"2025-01-01T04:00:00+01:00", kSpring, "2025-01-01T04:00:00+01:00/2025-01-02T04:00:00+01:00"},
        {"2025-03-30T03:59:59+02:00", kSpring, "2025-03-29T04:00:00+01:00/2025-03-30T04:00:00+02:00"},
        {"2025-03-30T04:00:00+02:00", kSpring, "2025-03-30T04:00:00+02:00/2025-03-31T04:00:00+02:00"},
        {"2025-10-26T03:59:59+01:00", kAutumn, "2025-10-25T04:00:00+02:00/2025-10-26T04:00:00+01:00"},
        // Clocks that skip 04:00, and clocks that show it twice.
        {"2025-03-30T12:00:00Z", zone_changing_at("2025-03-30T03:30:00Z", 0h, 1h),
         "2025-03-30T05:00:00+01:00/2025-03-31T04:00:00+01:00"},
        {"2025-10-26T12:00:00Z", zone_changing_at("2025-10-26T04:00:00Z", 1h, 0h),
         "2025-10-26T04:00:00+01:00/2025-10-27T04:00:00Z"},
    };
    for (const auto& [instant, zone, period] : cases) {
        EXPECT_EQ(day_period(activity_day(at(instant), zone), zone), parse_time_interval(period)) << instant;
    }
}

// The result is later than `now` even on a full hour: 14:00 gives 15:00. In autumn 02:00+02:00
// gives 03:00+01:00, two hours on, because the second 02:00 does not count. The half-hour change
// skips 02:00, so 01:30 leads to 03:00.
TEST(Calendar, FindsTheNextFullHourAcrossChangesOfTheClocks) {
    const struct {
        const char* now;
        TimeZone zone;
        const char* hour;
    } cases[] = {
        {"2024-12-31T23:30:00.5+01:00", kSpring, "2025-01-01T00:00:00+01:00"},
        {"2025-01-01T14:00:00+01:00", kSpring, "2025-01-01T15:00:00+01:00"},
        {"2025-03-30T01:30:00+01:00", kSpring, "2025-03-30T03:00:00+02:00"},
        {"2025-10-26T01:30:00+02:00", kAutumn, "2025-10-26T02:00:00+02:00"},
        {"2025-10-26T02:00:00+02:00", kAutumn, "2025-10-26T03:00:00+01:00"},
        {"2025-10-05T01:30:00+10:30", zone_changing_at("2025-10-05T02:00:00+10:30", 630min, 11h),
         "2025-10-05T03:00:00+11:00"},
    };
    for (const auto& [now, zone, hour] : cases)
        EXPECT_EQ(must(next_full_hour(at(now), zone)), at(hour)) << now;

    // Clocks went from 03:00 back to 01:00 and now show 01:30. The next full hour is 02:00, but it
    // was first shown at 00:00Z, which has passed.
    EXPECT_FALSE(
        next_full_hour(at("2025-10-26T01:30:00Z"), zone_changing_at("2025-10-26T01:00:00Z", 2h, 0h)));
}

}  // namespace
}  // namespace hl::notify
