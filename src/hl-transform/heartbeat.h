#pragma once

#include <optional>

#include "hl-models/event.h"

namespace hl::transform {

// The one event, without an id, that covers both. None unless the heartbeat has the same data and begins
// between the last event's start and `pulsetime` seconds after its end.
[[nodiscard]] std::optional<Event> merge_heartbeat(const Event& last_event, const Event& heartbeat,
                                                   double pulsetime);

}  // namespace hl::transform
