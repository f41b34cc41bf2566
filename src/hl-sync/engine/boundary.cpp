/*
 * Filters what a copy has read by start time, and compares data and end times to judge whether a
 * heartbeat could merge.
 */
#include "hl-sync/engine/boundary.h"

#include <algorithm>
#include <utility>

namespace hl::sync {

std::optional<Event> Boundary::take(Event event) const {
    // With the newest start at 10, an event at 10 is dropped and one at 11 passes.
    if (newest_start_ && event.timestamp <= *newest_start_) return std::nullopt;
    event.id.reset();
    return event;
}

Result<bool> Boundary::may_beat(const Event& event) {
    if (!destination_) return true;
    if (!held_ends_) {
        auto ends = destination_->store.get_events(destination_->id, {.start = newest_start_});
        if (!ends) return fail("Failed to fetch destination boundary events for dedup: {}", ends.error());
        held_ends_.emplace();
        for (const Event& held : *ends) {
            const Timestamp end = event_end_time(held);
            const auto [known, added] = held_ends_->try_emplace(json::to_text(*held.data), end);
            if (!added) known->second = std::max(known->second, end);
        }
    }
    const auto held = held_ends_->find(json::to_text(*event.data));
    // Touching counts as joinable: data held until 15 rules out a heartbeat at 15 but not at 16.
    return held == held_ends_->end() || held->second < event.timestamp;
}

}  // namespace hl::sync
