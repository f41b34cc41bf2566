/*
 * Sorts events by start, by start and then duration, or by duration. The sort by start first looks
 * for lists already in order or in reverse, which need no real sorting, and the sort by start and
 * duration builds on it, reordering only runs of equal starts.
 */
#include "hl-transform/sort.h"

#include <algorithm>
#include <functional>
#include <span>

namespace hl::transform {
namespace {

// Calls `visit` with each run of two or more neighbours that start together.
template <class Visit>
void for_each_tie(std::vector<Event>& events, Visit visit) {
    auto rest = events.begin();
    while ((rest = std::ranges::adjacent_find(rest, events.end(), {}, &Event::timestamp)) != events.end()) {
        const auto first = rest;
        rest = std::find_if(first, events.end(),
                            [&](const Event& e) { return e.timestamp != first->timestamp; });
        visit(std::span(first, rest));
    }
}

}  // namespace

std::vector<Event> sort_by_timestamp(std::vector<Event> events) {
    if (std::ranges::is_sorted(events, std::less(), &Event::timestamp)) return events;
    // Equal neighbours pass this check too, so the list may hold ties.
    if (std::ranges::is_sorted(events, std::greater(), &Event::timestamp)) {
        std::ranges::reverse(events);
        // Reversing the list turns ties round as well. From d at 2, a at 1, b at 1 it makes b, a,
        // d, and reversing the tie restores a, b, d.
        for_each_tie(events, std::ranges::reverse);
    } else {
        std::ranges::stable_sort(events, std::less(), &Event::timestamp);
    }
    return events;
}

std::vector<Event> sort_by_timestamp_and_duration(std::vector<Event> events) {
    events = sort_by_timestamp(std::move(events));
    // Relies on the sort before it, which makes events with equal starts neighbours.
    for_each_tie(events,
                 [](std::span<Event> tie) { std::ranges::stable_sort(tie, std::less(), &Event::duration); });
    return events;
}

std::vector<Event> sort_by_duration(std::vector<Event> events) {
    std::ranges::stable_sort(events, std::greater(), &Event::duration);
    return events;
}

}  // namespace hl::transform
