#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "hl-base/regex.h"
#include "hl-models/event.h"

namespace hl::transform {

// The events whose data has one of `values` under `key`. 1 and 1.0 are different values.
[[nodiscard]] std::vector<Event> filter_keyvals(std::vector<Event> events, std::string_view key,
                                                std::span<const json::Value> values);

// All the other events, those without the key among them.
[[nodiscard]] std::vector<Event> exclude_keyvals(std::vector<Event> events, std::string_view key,
                                                 std::span<const json::Value> values);

// The events with a text under `key` in which `regex` finds a match. A match that fails is logged and counts
// as none.
[[nodiscard]] std::vector<Event> filter_keyvals_regex(std::vector<Event> events, std::string_view key,
                                                      const Regex& regex);

}  // namespace hl::transform
