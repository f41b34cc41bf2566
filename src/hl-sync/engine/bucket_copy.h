#pragma once

#include <optional>

#include "hl-sync/engine/access_method.h"
#include "hl-sync/report/report.h"

namespace hl::sync {

// Brings the destination up to date with the source. There is no cursor: the copy resumes at the end of the
// destination's newest event, or at `start` when it has none, and an event that straddles that point is cut
// there. Whatever stops a copy, the next one completes it.
[[nodiscard]] Result<BucketReport> sync_bucket(BucketRef source, BucketRef destination,
                                               std::optional<Timestamp> start);

}  // namespace hl::sync
