#pragma once

#include <vector>

#include "hl-models/event.h"

namespace hl::transform {

// Every event of `first` whole, and of `second` the parts that those leave free. An event that is cut loses
// its id. Events of one list are not compared with each other, so their overlaps remain.
[[nodiscard]] std::vector<Event> union_no_overlap(std::vector<Event> first, std::vector<Event> second);

}  // namespace hl::transform
