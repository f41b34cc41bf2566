#pragma once

#include <vector>

#include "hl-models/event.h"

namespace hl::transform {

// The periods that either list covers, in time order. Each has the id of its earliest event and no data.
[[nodiscard]] std::vector<Event> period_union(std::vector<Event> first, std::vector<Event> second);

}  // namespace hl::transform
