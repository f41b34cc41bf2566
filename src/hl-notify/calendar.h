// Local hours and days. A day begins at 04:00, so that a late evening belongs to the day on which it began.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "hl-base/result.h"
#include "hl-base/time.h"
#include "hl-models/time_interval.h"

namespace hl::notify {

// Tells how many seconds local time is ahead of UTC at an instant.
using TimeZone = std::function<int(Timestamp)>;

// A calendar date.
using Day = std::chrono::sys_days;

[[nodiscard]] Day activity_day(Timestamp instant, const TimeZone& zone);

// From 04:00 to 04:00, which is more or less than 24 hours when the clocks change.
[[nodiscard]] TimeInterval day_period(Day day, const TimeZone& zone);

// The next time that local clocks show a full hour; of an hour that they show twice, the first. Fails where
// that has passed, which takes clocks set back by more than an hour.
[[nodiscard]] Result<Timestamp> next_full_hour(Timestamp now, const TimeZone& zone);

// "2025-02-04" and "Tuesday".
[[nodiscard]] std::string format_day(Day day);
[[nodiscard]] std::string_view weekday_name(Day day);

// With the pattern of `format_civil_time`.
[[nodiscard]] std::string format_local_time(std::string_view pattern, Timestamp instant,
                                            const TimeZone& zone);

}  // namespace hl::notify
