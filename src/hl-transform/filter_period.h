#pragma once

#include <vector>

#include "hl-models/event.h"

namespace hl::transform {

// The pieces of `events` that lie inside the periods of `filter_events`, each with its event's id and data.
// Periods that only touch give no piece, unless one of the two has no length.
[[nodiscard]] std::vector<Event> filter_period_intersect(std::vector<Event> events,
                                                         std::vector<Event> filter_events);

}  // namespace hl::transform
