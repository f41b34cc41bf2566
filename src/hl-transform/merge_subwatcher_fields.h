#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/result.h"
#include "hl-models/event.h"

namespace hl::transform {

// Cuts each base event where sub-watcher events begin and end, and copies `fields` into each piece from the
// event that covers it: of several, the one that started last. `conflict` is "base_wins" or "sub_wins" and
// says whose value stands when both have one. Pieces keep their event's id and place, and neighbours with
// equal data are joined.
[[nodiscard]] Result<std::vector<Event>> merge_subwatcher_fields(std::span<const Event> base_events,
                                                                 std::span<const Event> subwatcher_events,
                                                                 std::span<const std::string> fields,
                                                                 std::string_view conflict);

}  // namespace hl::transform
