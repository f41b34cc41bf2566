#include "hl-sync/engine/boundary.h"

#include <algorithm>

namespace hl::sync {

Result<Boundary> Boundary::load(BucketRef destination, const Event& newest,
                                std::span<const Event> reconciled) {
    auto held = destination.store.get_events(destination.id, {.start = newest.timestamp});
    if (!held) return fail("Failed to fetch destination boundary events for dedup: {}", held.error());

    Boundary boundary;
    boundary.newest_start_ = newest.timestamp;
    boundary.resume_point_ = event_end_time(newest);
    for (const Event& event : *held) {
        const Timestamp end = event_end_time(event);
        std::string data = json::to_text(*event.data);
        if (const auto [known, added] = boundary.held_ends_.try_emplace(data, end); !added) {
            known->second = std::max(known->second, end);
        }
        if (end >= boundary.resume_point_) boundary.held_tails_.emplace(end, std::move(data));
    }
    // Only those that the copy reads matter.
    for (const Event& event : reconciled) {
        const Timestamp end = event_end_time(event);
        if (end < newest.timestamp) continue;
        if (event.id) boundary.reconciled_ids_.insert(*event.id);
        if (end >= boundary.resume_point_) {
            boundary.held_tails_.extract(Key{end, json::to_text(*event.data)});
        }
    }
    return boundary;
}

std::optional<Event> Boundary::take(Event event) {
    const std::optional<std::int64_t> id = std::exchange(event.id, std::nullopt);
    if (!newest_start_ || event.timestamp > *newest_start_) return event;

    const bool reaches = event_end_time(event) >= resume_point_;
    if (id && reconciled_ids_.contains(*id)) {
        if (reaches) ++duplicates_;
        return std::nullopt;
    }
    if (!reaches) return std::nullopt;
    move_start(event, resume_point_);
    if (held_tails_.extract(Key{event_end_time(event), json::to_text(*event.data)}).empty()) return event;
    ++duplicates_;
    return std::nullopt;
}

bool Boundary::may_beat(const Event& event) const {
    const auto held = held_ends_.find(json::to_text(*event.data));
    return held == held_ends_.end() || held->second < event.timestamp;
}

}  // namespace hl::sync
