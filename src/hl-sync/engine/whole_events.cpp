#include "hl-sync/engine/whole_events.h"

#include <algorithm>
#include <set>

#include "hl-sync/engine/pager.h"

namespace hl::sync {
namespace {

// How many events a read down may bring for each event whose start it looks for. A request for one event
// costs about as much as a list of that many.
constexpr std::uint64_t kReadDownFactor = 64;

}  // namespace

Result<std::vector<Event>> WholeEvents::overlapping(Timestamp start, Timestamp end, Timestamp latest) {
    HL_TRY_ASSIGN(std::vector<Event> events,
                  bucket_.store.get_events(bucket_.id, {.start = start, .end = end}));
    std::erase_if(events, [&](const Event& event) { return event.timestamp > latest; });

    std::map<std::int64_t, Timestamp> ends;
    std::size_t began_earlier = 0;  // as far as this read can tell
    for (Event& event : events) {
        if (event.id && may_be_cut(event, end)) {
            HL_TRY_ASSIGN(event, fetched(event));
        }
        if (!event.id) continue;
        ends.emplace(*event.id, event_end_time(event));
        if (event.timestamp == start && !known_.contains(*event.id)) ++began_earlier;
    }
    if (began_earlier > 0) HL_TRY(read_down(start, began_earlier, ends));

    for (Event& event : events) {
        // One that begins at `start` cannot be told from one that began earlier and was cut there.
        if (event.id && event.timestamp == start) {
            HL_TRY_ASSIGN(event, fetched(event));
        }
    }
    return events;
}

Result<std::vector<Event>> WholeEvents::at(Timestamp instant) {
    std::vector<Event> events;
    if (complete_ && complete_->first < instant && instant <= complete_->second) {
        const auto [first, last] = by_start_.equal_range(instant);
        for (auto known = first; known != last; ++known) events.push_back(known_.at(known->second));
        return events;
    }
    // Read down from the instant until an earlier event shows, or nothing more comes. Those that begin at it
    // come first, cut at it.
    for (std::uint64_t limit = 4;; limit *= 2) {
        const std::size_t before = events.size();
        HL_TRY_ASSIGN(events, bucket_.store.get_events(bucket_.id, {.end = instant, .limit = limit}));
        if (events.empty() || events.back().timestamp < instant || events.size() == before) break;
    }
    std::erase_if(events, [&](const Event& event) { return event.timestamp != instant; });
    for (Event& event : events) {
        if (event.id && event_end_time(event) >= instant) {
            HL_TRY_ASSIGN(event, fetched(event));
        }
    }
    return events;
}

Result<> WholeEvents::read_down(Timestamp start, std::size_t count,
                                const std::map<std::int64_t, Timestamp>& ends) {
    const std::uint64_t limit = kReadDownFactor * count + 1;
    HL_TRY_ASSIGN(std::vector<Event> events,
                  bucket_.store.get_events(bucket_.id, {.end = start, .limit = limit}));
    if (events.empty()) return {};
    // More may begin at the earliest instant read than the limit let through.
    complete_ = {events.back().timestamp, start};
    for (Event& event : events) {
        if (!event.id) continue;
        // Cut at `start`, where its end is known.
        if (const auto end = ends.find(*event.id); end != ends.end())
            event.duration = end->second - event.timestamp;
        by_start_.emplace(event.timestamp, *event.id);
        known_.insert_or_assign(*event.id, std::move(event));
    }
    return {};
}

Result<Event> WholeEvents::fetched(const Event& event) {
    if (const auto known = known_.find(*event.id); known != known_.end()) return known->second;
    HL_TRY_ASSIGN(Event stored, bucket_.store.get_event(bucket_.id, *event.id));
    return known_.emplace(*event.id, std::move(stored)).first->second;
}

}  // namespace hl::sync
