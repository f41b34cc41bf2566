#pragma once

#include <optional>

#include "hl-sync/engine/access_method.h"
#include "hl-sync/report/report.h"

namespace hl::sync {

// Brings the destination up to date with the source. There is no cursor: the copy resumes at the end of the
// destination's newest event, or at `start` when it has none. What begins after the start of that newest
// event goes whole. Of an event that began before the resume point, at an instant that the destination does
// not hold, only the tail from there goes. Whatever stops a copy, the next one completes it.
[[nodiscard]] Result<BucketReport> sync_bucket(BucketRef source, BucketRef destination,
                                               std::optional<Timestamp> start);

}  // namespace hl::sync
