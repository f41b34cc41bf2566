#pragma once

#include <span>
#include <string>
#include <vector>

#include "hl-models/event.h"

namespace hl::transform {

// One event for each combination of values under `keys`: the first that has it, with the durations of all of
// them. Events that lack a key are dropped, and without keys all are.
[[nodiscard]] std::vector<Event> merge_events_by_keys(std::span<const Event> events,
                                                      std::span<const std::string> keys);

}  // namespace hl::transform
