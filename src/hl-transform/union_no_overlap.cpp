/*
 * Merges two event lists in one sweep in which the first list has priority. Both are sorted by
 * start, and `upper` and `lower` mark the next unhandled event of each. A turn emits, drops or
 * trims events at these marks. Trimming edits the second list in place, so its remainder has to be
 * put back in order before the sweep goes on.
 */
#include "hl-transform/union_no_overlap.h"

#include <algorithm>
#include <iterator>

#include "hl-transform/sort.h"

namespace hl::transform {
namespace {

using Position = std::vector<Event>::iterator;

// Keeps the end where it was, so the duration has to be worked out before the timestamp moves.
void cut_start(Event& event, Timestamp start) {
    event.id.reset();
    event.duration = event_end_time(event) - start;
    event.timestamp = start;
}

// Moves the event at `cut` behind the events of no length that now lie before its new start, and gives its
// place.
Position pass_instants(Position cut, Position end) {
    for (auto next = std::next(cut);
         next != end && next->duration == Duration() && next->timestamp < cut->timestamp; ++next) {
        std::iter_swap(cut++, next);
    }
    return cut;
}

}  // namespace

std::vector<Event> union_no_overlap(std::vector<Event> first, std::vector<Event> second) {
    first = sort_by_timestamp(std::move(first));
    second = sort_by_timestamp(std::move(second));

    std::vector<Event> result;
    result.reserve(first.size() + second.size());
    auto upper = first.begin();
    auto lower = second.begin();
    while (upper != first.end() && lower != second.end()) {
        const Timestamp upper_end = event_end_time(*upper);
        const Timestamp lower_end = event_end_time(*lower);
        if (lower->timestamp < upper->timestamp && lower_end <= upper->timestamp) {
            result.push_back(std::move(*lower++));
        } else if (lower->timestamp < upper->timestamp) {
            // With `lower` at 0 to 10 and `upper` at 4 to 6, this emits 0 to 4 and leaves 4 to 10.
            // The next turn trims that to 6 to 10. The data is copied because the remainder still
            // needs it.
            result.push_back(
                {std::nullopt, lower->timestamp, upper->timestamp - lower->timestamp, lower->data});
            cut_start(*lower, upper->timestamp);
            const auto rest = pass_instants(lower, second.end());
            // The instants passed over start before `upper` does, so they are free and go out now.
            std::move(lower, rest, std::back_inserter(result));
            lower = rest;
        } else if (lower->timestamp >= upper_end) {
            result.push_back(std::move(*upper++));
        } else if (lower_end <= upper_end) {
            ++lower;
        } else {
            cut_start(*lower, upper_end);
            // Here the instants passed over lie inside `upper`, so they are skipped without being
            // emitted.
            lower = pass_instants(lower, second.end());
            result.push_back(std::move(*upper++));
        }
    }
    std::move(upper, first.end(), std::back_inserter(result));
    std::move(lower, second.end(), std::back_inserter(result));
    return result;
}

}  // namespace hl::transform
