#pragma once

#include <vector>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// Carries over what changed in the events that begin from seven days before the resume point up to the start
// of the destination's newest event, `newest`. An instant that both sides hold is made to hold on the
// destination just what it holds on the source, compared as a multiset of durations and data. An instant that
// only one side holds is left as it is, so deletions and events filled in behind do not travel.
//
// Gives the source's events at the instants that both hold, whole: the copy that follows must not write them
// again.
[[nodiscard]] Result<std::vector<Event>> reconcile_boundary(BucketRef source, BucketRef destination,
                                                            const Event& newest);

}  // namespace hl::sync
