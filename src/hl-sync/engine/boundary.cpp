#include "hl-sync/engine/boundary.h"

#include <algorithm>
#include <array>
#include <map>

namespace hl::sync {
namespace {

// What has to be equal for two events with the same data to be taken for one.
struct Likeness {
    bool start = false;
    bool end = false;

    [[nodiscard]] std::pair<Timestamp, Timestamp> key(const Event& event) const {
        return {start ? event.timestamp : Timestamp(), end ? event_end_time(event) : Timestamp()};
    }
};

// The surest goes first, so that an event that is still there as it was is not taken to have grown into its
// successor. Starts differ where an earlier pass stored only a tail.
constexpr std::array<Likeness, 4> kLikenesses = {
    {{.start = true, .end = true}, {.start = true}, {.end = true}, {}}};

// Takes the events that are alike out of both lists, the oldest first.
void pair_off(Likeness likeness, std::vector<Event>& offered, std::vector<Event>& held,
              FunctionRef<void(const Event& offer, Event stored)> on_pair) {
    std::multimap<std::pair<Timestamp, Timestamp>, Event> unpaired;
    for (Event& event : std::exchange(held, {})) unpaired.emplace(likeness.key(event), std::move(event));
    for (Event& event : std::exchange(offered, {})) {
        const auto match = unpaired.lower_bound(likeness.key(event));
        if (match != unpaired.end() && match->first == likeness.key(event)) {
            on_pair(event, std::move(unpaired.extract(match).mapped()));
        } else {
            offered.push_back(std::move(event));
        }
    }
    for (auto& [key, event] : unpaired) held.push_back(std::move(event));
}

std::multiset<Timestamp> ends_of(std::span<const Event> events) {
    std::multiset<Timestamp> ends;
    for (const Event& event : events) ends.insert(event_end_time(event));
    return ends;
}

Result<> restore_starts(BucketRef bucket, std::span<Event> events) {
    for (Event& event : events) {
        if (!event.id) continue;
        HL_TRY_ASSIGN(const Event stored, bucket.store.get_event(bucket.id, *event.id));
        move_start(event, stored.timestamp);
    }
    return {};
}

}  // namespace

BoundaryKey boundary_key(const Event& event) {
    return {event_end_time(event), json::to_text(*event.data)};
}

Result<> Boundary::load(Timestamp resume_point) {
    auto events = destination_.store.get_events(destination_.id, {.start = resume_point});
    if (!events) return fail("Failed to fetch destination boundary events for dedup: {}", events.error());
    held_.assign(events->rbegin(), events->rend());
    return {};
}

Result<std::vector<Event>> Boundary::settle(std::vector<Event> at_resume_point) {
    struct Sides {
        std::vector<Event> offered;
        std::vector<Event> held;
    };
    std::map<std::string, Sides> by_data;
    for (Event& event : at_resume_point)
        by_data[json::to_text(*event.data)].offered.push_back(std::move(event));
    for (const Event& event : held_) by_data[json::to_text(*event.data)].held.push_back(event);

    std::vector<Event> to_write;
    for (auto& [data, sides] : by_data) {
        HL_TRY(settle_alike(std::move(sides.offered), std::move(sides.held), to_write));
    }
    std::ranges::stable_sort(to_write, {}, &Event::timestamp);
    return to_write;
}

Result<> Boundary::settle_alike(std::vector<Event> offered, std::vector<Event> held,
                                std::vector<Event>& to_write) {
    const Timestamp resume_point = offered.empty() ? Timestamp() : offered.front().timestamp;
    // Each start costs a request, and matters only when something has changed.
    if (!offered.empty() && !std::ranges::includes(ends_of(offered), ends_of(held))) {
        HL_TRY(restore_starts(source_, offered));
        HL_TRY(restore_starts(destination_, held));
    }

    for (const Likeness likeness : kLikenesses) {
        pair_off(likeness, offered, held, [&](const Event& offer, Event stored) {
            if (event_end_time(offer) <= event_end_time(stored)) {
                ++duplicates_;
                return;
            }
            stored.duration = event_end_time(offer) - stored.timestamp;
            to_write.push_back(std::move(stored));
        });
    }

    for (Event& event : offered) {
        event.id.reset();
        move_start(event, resume_point);
        to_write.push_back(std::move(event));
    }
    for (const Event& event : held) unmatched_.insert(boundary_key(event));
    return {};
}

bool Boundary::absorbs(const Event& event) {
    // Nearly every event of a long copy ends later than all of them, and needs no key.
    if (unmatched_.empty() || event_end_time(event) > unmatched_.rbegin()->first) return false;
    if (unmatched_.extract(boundary_key(event)).empty()) return false;
    ++duplicates_;
    return true;
}

bool Boundary::may_beat(const Event& event) const {
    if (event.id) return held_.size() == 1;
    return std::ranges::find(held_, event.data, &Event::data) == held_.end();
}

}  // namespace hl::sync
