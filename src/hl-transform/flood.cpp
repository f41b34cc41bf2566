#include "hl-transform/flood.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "hl-base/log.h"
#include "hl-transform/sort.h"

namespace hl::transform {
namespace {

constexpr log::Target kLog{"hl_transform::flood"};

// Watchers' clocks jitter, so an overlap shorter than this is taken for a gap.
constexpr Duration kJitter = std::chrono::milliseconds(100);

// A negative span as ISO 8601 has it: -PT0.05S.
std::string format_overlap(Duration gap) {
    std::string seconds = fmt::format("{}.{:09}", -gap.whole_seconds(), -(gap.nanos() % kNanosPerSecond));
    seconds.erase(seconds.find_last_not_of('0') + 1);
    if (seconds.ends_with('.')) seconds.pop_back();
    return fmt::format("-PT{}S", seconds);
}

void set_span(Event& event, Timestamp start, Timestamp end) {
    event.timestamp = start;
    event.duration = end - start;
}

// Leaves `current` without length at the end of both, from where it reaches on to its own successor.
void absorb(Event& previous, Event& current, Timestamp end) {
    set_span(previous, previous.timestamp, end);
    set_span(current, end, end);
}

class GapCloser {
public:
    explicit GapCloser(Duration pulsetime) : pulsetime_(pulsetime) {}

    void close(Event& previous, Event& current) {
        const Timestamp previous_end = event_end_time(previous);
        const Timestamp current_end = event_end_time(current);
        const Duration gap = current.timestamp - previous_end;
        const bool equal_data = previous.data == current.data;

        if (gap < Duration() && equal_data) {
            previous.timestamp = std::min(previous.timestamp, current.timestamp);
            absorb(previous, current, std::max(previous_end, current_end));
            warn_merged(gap);
        } else if (gap < -kJitter) {
            warn_not_merged(gap);
        } else if (gap == -kJitter || gap > pulsetime_) {
            return;
        } else if (!equal_data) {
            const Timestamp middle = previous_end + Duration::from_nanos(gap.nanos() >> 1);  // rounds down
            set_span(previous, previous.timestamp, middle);
            set_span(current, middle, current_end);
        } else if (previous.duration >= current.duration) {
            absorb(previous, current, current_end);
        } else {
            set_span(current, previous.timestamp, current_end);
            previous.duration = Duration();
        }
    }

private:
    void warn_merged(Duration gap) {
        if (std::exchange(warned_merged_, true)) return;
        kLog.warn(
            "Gap was of negative duration ({}s), but could be safely merged. This warning will only show "
            "once "
            "per batch.",
            format_overlap(gap));
    }

    void warn_not_merged(Duration gap) {
        if (std::exchange(warned_not_merged_, true)) return;
        kLog.warn(
            "Gap was of negative duration and could NOT be safely merged ({}s). This warning will only show "
            "once per batch.",
            format_overlap(gap));
    }

    Duration pulsetime_;
    bool warned_merged_ = false;
    bool warned_not_merged_ = false;
};

// Adds `event` to the result, which is the first `count` of `events`, and gives the new count. Where they
// overlap, the event cuts its predecessors short.
std::size_t keep(std::span<Event> events, std::size_t count, Event event) {
    if (event.duration <= Duration()) return count;
    for (; count > 0; --count) {
        Event& last = events[count - 1];
        const Timestamp last_end = event_end_time(last);
        if (last_end < event.timestamp) break;
        if (last.data == event.data) {
            set_span(last, last.timestamp, std::max(last_end, event_end_time(event)));
            return count;
        }
        set_span(last, last.timestamp, event.timestamp);
        if (last.duration > Duration()) break;
    }
    events[count] = std::move(event);
    return count + 1;
}

}  // namespace

std::vector<Event> flood(std::vector<Event> events, Duration pulsetime) {
    events = sort_by_timestamp_and_duration(std::move(events));
    GapCloser gaps(pulsetime);
    std::size_t count = 0;
    // An event is final once the gap after it is closed, so the result can grow in place behind the pass.
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i + 1 < events.size()) gaps.close(events[i], events[i + 1]);
        count = keep(events, count, std::move(events[i]));
    }
    events.resize(count);
    return events;
}

}  // namespace hl::transform
