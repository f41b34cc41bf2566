#pragma once

#include <vector>

#include "hl-models/event.h"

namespace hl::transform {

// Earliest first; events that start together keep their order. Linear for events that are in that order
// already or newest first, as the datastore gives them.
[[nodiscard]] std::vector<Event> sort_by_timestamp(std::vector<Event> events);

// The same, but of events that start together the shorter comes first.
[[nodiscard]] std::vector<Event> sort_by_timestamp_and_duration(std::vector<Event> events);

// Longest first; events of one length keep their order.
[[nodiscard]] std::vector<Event> sort_by_duration(std::vector<Event> events);

}  // namespace hl::transform
