#pragma once

#include <optional>

#include "hl-sync/engine/access_method.h"
#include "hl-sync/report/report.h"

namespace hl::sync {

// Brings the destination up to date with the source, and never cuts an event. There is no cursor: let n be
// the start of the destination's newest event, r its end, and w the earlier of n and a week before r. What
// begins after n goes whole, whatever its length. An instant up to n that both sides hold, where an event on
// either side ends at w or later, is made to hold on the destination what it holds on the source. An instant
// up to n that only the source holds goes whole if one of its events reaches past r, and otherwise stays
// behind. An empty destination takes all; with `start`, what begins from there on, and whole each instant
// before it that reaches past it. The destination holds an event of the source when it holds it as it was
// given or as its privacy rules would store it now, and each is written as an event of its own. Whatever
// stops a copy, the next one completes it.
[[nodiscard]] Result<BucketReport> sync_bucket(BucketRef source, BucketRef destination,
                                               std::optional<Timestamp> start);

}  // namespace hl::sync
