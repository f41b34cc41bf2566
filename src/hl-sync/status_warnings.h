#pragma once

#include <string>
#include <vector>

#include "hl-sync/status_facts.h"

namespace hl::sync {

// What is amiss in the set-up, one line each: first the whole, then each device, then each database.
[[nodiscard]] std::vector<std::string> status_warnings(const StatusFacts& facts);

}  // namespace hl::sync
