#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

struct Reconciled {
    // Of the source's events that reach the resume point, those that the destination held already.
    std::size_t duplicates = 0;
    std::int64_t deleted = 0;  // of the destination's events
    // Of those deleted, the ones in whose place the source's form of their instant was written.
    std::int64_t replaced = 0;
};

// Makes the destination hold what `sync_bucket` asks of the instants up to the start of its newest event,
// `newest`, and leaves alone those that `start` leaves out. The window starts at the earlier of that start
// and a week before the resume point; both sides are read from there, and at each earlier instant where an
// event reaches into it. The copy that follows must not write those instants again.
[[nodiscard]] Result<Reconciled> reconcile_boundary(BucketRef source, BucketRef destination,
                                                    const Event& newest, std::optional<Timestamp> start);

}  // namespace hl::sync
