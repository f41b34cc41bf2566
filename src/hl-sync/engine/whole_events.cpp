#include "hl-sync/engine/whole_events.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "hl-sync/engine/pager.h"

namespace hl::sync {
namespace {

// How many events a read down may bring beyond the interval for each event that began before it.
constexpr std::uint64_t kReadDownFactor = kEventsWorthARequest;

// Down from `end`, until an event that begins before `start` shows or nothing more comes. A count of what
// overlaps the interval leaves out what begins in it and ends before it, as events of negative length do, so
// no limit drawn from it can tell that every event that begins in the interval has been read.
Result<std::vector<Event>> read_down_past(BucketRef bucket, Timestamp start, std::optional<Timestamp> end,
                                          std::uint64_t limit) {
    std::vector<Event> events;
    for (;; limit *= 2) {
        const std::size_t before = events.size();
        HL_TRY_ASSIGN(events, bucket.store.get_events(bucket.id, {.end = end, .limit = limit}));
        if (events.empty() || events.back().timestamp < start || events.size() == before) return events;
    }
}

}  // namespace

Result<std::vector<Event>> WholeEvents::overlapping(Timestamp start, Timestamp end, Timestamp latest) {
    HL_TRY_ASSIGN(const std::int64_t in_interval, bucket_.store.count_events(bucket_.id, start, end));
    HL_TRY_ASSIGN(const std::int64_t at_start, bucket_.store.count_events(bucket_.id, start, start));
    const auto count_reaching = [&](const std::vector<Event>& events) {
        return std::ranges::count_if(events, [&](const Event& event) {
            return event.timestamp <= start && event_end_time(event) >= start;
        });
    };

    // Read down from `end`, which cuts nothing but what reaches past it, to where those that overlap `start`
    // most likely began. A read with no end cuts nothing, and costs less than what it would cut where few
    // begin after `end`.
    HL_TRY_ASSIGN(const std::int64_t from_start, bucket_.store.count_events(bucket_.id, start, std::nullopt));
    const bool open = std::cmp_less_equal(from_start - in_interval, kEventsWorthARequest);
    const std::uint64_t limit = static_cast<std::uint64_t>(open ? from_start : in_interval) + 1 +
                                kReadDownFactor * static_cast<std::uint64_t>(at_start);
    const std::optional<Timestamp> read_end = open ? std::nullopt : std::optional(end);
    HL_TRY_ASSIGN(std::vector<Event> events, read_down_past(bucket_, start, read_end, limit));
    std::erase_if(events, [&](const Event& event) { return event.timestamp > latest; });
    if (events.empty()) return events;

    // More may begin at the earliest instant read than the limit let through.
    complete_ = {events.back().timestamp, latest};
    if (read_end) HL_TRY(make_whole(events, *read_end));
    std::vector<Event> overlapping;
    for (Event& event : events) {
        if (event.timestamp >= start || event_end_time(event) >= start) overlapping.push_back(event);
        if (!event.id) continue;
        by_start_.emplace(event.timestamp, *event.id);
        known_.insert_or_assign(*event.id, std::move(event));
    }

    // Those that began further down show only cut at `start`, and are fetched.
    if (count_reaching(overlapping) < at_start) {
        HL_TRY_ASSIGN(const std::vector<Event> cut,
                      bucket_.store.get_events(bucket_.id, {.start = start, .end = start}));
        for (const Event& event : cut) {
            if (!event.id || known_.contains(*event.id)) continue;
            HL_TRY_ASSIGN(Event whole, fetched(event));
            overlapping.push_back(std::move(whole));
        }
    }
    return overlapping;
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
    HL_TRY(make_whole(events, instant));
    return events;
}

Result<> WholeEvents::make_whole(std::span<Event> events, Timestamp end) {
    const auto cut = [&](const Event& event) { return event.id && may_be_cut(event, end); };
    std::vector<Event> unknown;
    std::ranges::copy_if(events, std::back_inserter(unknown),
                         [&](const Event& event) { return cut(event) && !known_.contains(*event.id); });
    HL_TRY(fetch_stored(bucket_, unknown));
    for (Event& event : unknown) known_.insert_or_assign(*event.id, std::move(event));
    for (Event& event : events) {
        if (cut(event)) event = known_.at(*event.id);
    }
    return {};
}

Result<Event> WholeEvents::fetched(const Event& event) {
    if (const auto known = known_.find(*event.id); known != known_.end()) return known->second;
    HL_TRY_ASSIGN(Event stored, bucket_.store.get_event(bucket_.id, *event.id));
    return known_.emplace(*event.id, std::move(stored)).first->second;
}

}  // namespace hl::sync
