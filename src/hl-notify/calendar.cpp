/*
 * Converts between instants and what local clocks show, for a day that starts at 04:00 instead of
 * midnight. `wall_time` goes from instant to reading by adding the zone's offset, and `resolve`
 * goes back, which needs care where clocks change. Days, their periods and full hours are worked
 * out on readings and then resolved.
 */
#include "hl-notify/calendar.h"

#include <array>

namespace hl::notify {
namespace {

using namespace std::chrono_literals;
using std::chrono::seconds;

// What local clocks show, counted from their reading of 1970-01-01 00:00.
using WallTime = std::chrono::sys_seconds;

constexpr auto kStartOfDay = 4h;

WallTime wall_time(Timestamp instant, const TimeZone& zone) {
    return WallTime(seconds(instant.unix_seconds() + zone(instant)));
}

// A reading that the clocks skip moves forward by the gap; one that they show twice is the earlier instant.
Timestamp resolve(WallTime wall, const TimeZone& zone) {
    const Timestamp as_utc = Timestamp::from_unix_seconds(wall.time_since_epoch().count());
    const Timestamp by_old_offset = as_utc - seconds(zone(as_utc - 24h));
    const Timestamp by_new_offset = as_utc - seconds(zone(as_utc + 24h));
    // The offsets of a day earlier and a day later are both tried. When clocks go from +1 h to +2
    // h at 02:00, 04:00 fits only the new offset. The skipped 02:30 fits neither, so the old one
    // is used and gives 03:30.
    const bool only_new_fits =
        wall_time(by_old_offset, zone) != wall && wall_time(by_new_offset, zone) == wall;
    return only_new_fits ? by_new_offset : by_old_offset;
}

}  // namespace

Day activity_day(Timestamp instant, const TimeZone& zone) {
    // Taking off four hours puts 03:59 on the 5th at 23:59 on the 4th, and so on the earlier day.
    return std::chrono::floor<std::chrono::days>(wall_time(instant, zone) - kStartOfDay);
}

TimeInterval day_period(Day day, const TimeZone& zone) {
    const WallTime start = WallTime(day) + kStartOfDay;
    // Both ends are resolved separately, so a day with a clock change lasts, say, 23 or 25 hours
    // and still ends where the next begins.
    return {resolve(start, zone), resolve(start + 24h, zone)};
}

Result<Timestamp> next_full_hour(Timestamp now, const TimeZone& zone) {
    Timestamp hour = resolve(std::chrono::floor<std::chrono::hours>(wall_time(now, zone)) + 1h, zone);
    // Some clocks skip half an hour.
    const WallTime shown = wall_time(hour, zone);
    // If 02:00 is skipped by half an hour, `resolve` yields 02:30, and this moves it on to 03:00.
    hour += std::chrono::ceil<std::chrono::hours>(shown) - shown;
    // A reading shown twice resolves to its first instant, which can lie behind `now` during the
    // second showing.
    if (hour < now) return fail("the next full hour, {}, has passed", hour);
    return hour;
}

std::string format_day(Day day) {
    const Timestamp midnight = Timestamp::from_unix_seconds(WallTime(day).time_since_epoch().count());
    return format_civil_time("%Y-%m-%d", midnight.to_civil());
}

std::string_view weekday_name(Day day) {
    constexpr std::array<std::string_view, 7> kNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};
    // `c_encoding` counts from Sunday as 0, which fixes the order of the names.
    return kNames[std::chrono::weekday(day).c_encoding()];
}

std::string format_local_time(std::string_view pattern, Timestamp instant, const TimeZone& zone) {
    const int offset = zone(instant);
    return format_civil_time(pattern, instant.to_civil(offset), offset);
}

}  // namespace hl::notify
