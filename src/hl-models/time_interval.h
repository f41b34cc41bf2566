#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hl-models/event.h"

namespace hl {

// Nothing orders the ends: `end` may lie before `start`.
struct TimeInterval {
    Timestamp start;
    Timestamp end;

    friend auto operator<=>(const TimeInterval&, const TimeInterval&) = default;
};

// Two RFC 3339 timestamps joined by "/".
[[nodiscard]] std::optional<TimeInterval> parse_time_interval(std::string_view text);
[[nodiscard]] std::string format_time_interval(const TimeInterval& interval);

[[nodiscard]] bool read(record::Source& in, TimeInterval& interval);

[[nodiscard]] inline TimeInterval event_interval(const Event& event) {
    return {event.timestamp, event_end_time(event)};
}

[[nodiscard]] inline Duration time_interval_duration(const TimeInterval& interval) {
    return interval.end - interval.start;
}

// None unless the two overlap or touch.
[[nodiscard]] std::optional<TimeInterval> time_interval_union(const TimeInterval& a, const TimeInterval& b);

}  // namespace hl
