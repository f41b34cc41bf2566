#pragma once

#include <vector>

#include "hl-models/event.h"

namespace hl::transform {

// Closes gaps of at most `pulsetime` and settles overlaps: neighbours with equal data become one event,
// others meet in the middle. The result is in time order and has no event without length.
[[nodiscard]] std::vector<Event> flood(std::vector<Event> events, Duration pulsetime);

}  // namespace hl::transform
