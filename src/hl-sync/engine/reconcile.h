#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

struct Reconciled {
    std::set<std::int64_t> held;  // the source's events that the destination now holds, by id
    std::int64_t deleted = 0;     // of the destination's events
};

// Brings the instants up to the start of the destination's newest event, `newest`, into line with the source,
// as `sync_bucket` describes, reading on both sides every event that overlaps the window from a week before
// the resume point up to that start. The copy that follows must not write those events again.
[[nodiscard]] Result<Reconciled> reconcile_boundary(BucketRef source, BucketRef destination,
                                                    const Event& newest);

}  // namespace hl::sync
