#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "hl-models/event.h"

namespace hl::transform {

// Joins each run of events with one value under `key` into its first event, which gets the sum of their
// durations. Events without the key are dropped and end no run.
[[nodiscard]] std::vector<Event> chunk_events_by_key(std::span<const Event> events, std::string_view key);

}  // namespace hl::transform
