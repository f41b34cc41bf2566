#include "hl-sync/engine/boundary.h"

#include <algorithm>
#include <utility>

namespace hl::sync {

Result<Boundary> Boundary::load(BucketRef destination, const Event& newest) {
    auto ends = destination.store.get_events(destination.id, {.start = newest.timestamp});
    if (!ends) return fail("Failed to fetch destination boundary events for dedup: {}", ends.error());

    Boundary boundary;
    boundary.newest_start_ = newest.timestamp;
    for (const Event& event : *ends) {
        const Timestamp end = event_end_time(event);
        const auto [known, added] = boundary.held_ends_.try_emplace(json::to_text(*event.data), end);
        if (!added) known->second = std::max(known->second, end);
    }
    return boundary;
}

std::optional<Event> Boundary::take(Event event) const {
    if (newest_start_ && event.timestamp <= *newest_start_) return std::nullopt;
    event.id.reset();
    return event;
}

bool Boundary::may_beat(const Event& event) const {
    const auto held = held_ends_.find(json::to_text(*event.data));
    return held == held_ends_.end() || held->second < event.timestamp;
}

}  // namespace hl::sync
