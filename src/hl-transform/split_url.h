#pragma once

#include <vector>

#include "hl-models/event.h"

namespace hl::transform {

// Adds "$protocol", "$domain", "$path" and "$params" from the address under "url". A bare address such as
// "example.org/page" is read as a web address and has an empty protocol. Without a readable address an event
// stays as it is.
[[nodiscard]] std::vector<Event> split_url_events(std::vector<Event> events);

}  // namespace hl::transform
