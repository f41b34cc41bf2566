// Events like those of a window watcher over working days: few applications, a few hundred titles, short
// gaps between events, and data objects shared the way a read from the store shares them.
#pragma once

#include <cstddef>
#include <vector>

#include "hl-models/event.h"

namespace hl::bench {

// `count` events of 5 seconds, one every 6 seconds from 2024-01-01, always the same for one count.
[[nodiscard]] std::vector<Event> sample_window_events(std::size_t count);

// The same in the JSON form of the HTTP interface.
[[nodiscard]] std::string sample_window_events_json(std::size_t count);

}  // namespace hl::bench
