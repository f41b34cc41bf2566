#include "hl-transform/period_union.h"

#include <algorithm>
#include <iterator>

#include "hl-models/time_interval.h"
#include "hl-transform/sort.h"

namespace hl::transform {

std::vector<Event> period_union(std::vector<Event> first, std::vector<Event> second) {
    // Each list alone is usually in one time order or the other, which sorts in one pass; the two joined are
    // not.
    first = sort_by_timestamp(std::move(first));
    second = sort_by_timestamp(std::move(second));
    const auto middle =
        first.insert(first.end(), std::move_iterator(second.begin()), std::move_iterator(second.end()));
    std::ranges::inplace_merge(first, middle, {}, &Event::timestamp);

    std::vector<Event> periods;
    for (const Event& event : first) {
        const auto both = periods.empty()
                              ? std::nullopt
                              : time_interval_union(event_interval(event), event_interval(periods.back()));
        if (both) {
            periods.back().duration = time_interval_duration(*both);
        } else {
            periods.push_back({event.id, event.timestamp, event.duration, {}});
        }
    }
    return periods;
}

}  // namespace hl::transform
