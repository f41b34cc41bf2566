#include "hl-transform/filter_period.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>

#include "hl-models/time_interval.h"
#include "hl-transform/sort.h"

namespace hl::transform {
namespace {

// Not simply the later start to the earlier end: the cases also settle periods of no or negative length.
std::optional<TimeInterval> common_piece(const TimeInterval& event, const TimeInterval& filter) {
    if (event.start <= filter.start && filter.end <= event.end) return filter;
    if (event.start <= filter.start && filter.start < event.end) return TimeInterval{filter.start, event.end};
    if (event.start < filter.end && filter.end <= event.end) return TimeInterval{event.start, filter.end};
    if (filter.start <= event.start && event.end <= filter.end) return event;
    return std::nullopt;
}

}  // namespace

std::vector<Event> filter_period_intersect(std::vector<Event> events, std::vector<Event> filter_events) {
    events = sort_by_timestamp(std::move(events));
    filter_events = sort_by_timestamp(std::move(filter_events));

    // The result grows in place behind the pass. An event can give several pieces, which then wait for room.
    std::deque<Event> pieces;
    auto room = events.begin();
    auto filter = filter_events.cbegin();
    for (auto next = events.begin(); next != events.end();) {
        Event& event = *next++;
        // Shrinks as pieces are taken, so that filters that overlap each other count no moment twice.
        TimeInterval rest = event_interval(event);
        for (; filter != filter_events.cend(); ++filter) {
            const TimeInterval period = event_interval(*filter);
            const auto piece = common_piece(rest, period);
            const bool event_done = rest.end <= (piece ? period.end : period.start);
            if (piece) {
                pieces.push_back({event.id, piece->start, time_interval_duration(*piece),
                                  event_done ? std::move(event.data) : event.data});
                rest.start = std::max(event.timestamp, piece->end);
            }
            if (event_done) break;
        }
        for (; room != next && !pieces.empty(); pieces.pop_front()) *room++ = std::move(pieces.front());
    }
    events.erase(room, events.end());
    std::ranges::move(pieces, std::back_inserter(events));
    return events;
}

}  // namespace hl::transform
