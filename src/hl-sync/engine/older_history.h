#pragma once

#include <cstdint>
#include <optional>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// Warns where a copy that found nothing new leaves the destination, which holds `held` events, short of what
// it should hold of the source: older history that no later pass brings, since each resumes at the
// destination's newest event. What should be there is what a copy with `start` takes of the source and the
// destination's privacy rules keep, since no pass ever brings the rest; a destination that cannot tell its
// rules is never taken to lack anything. The warning tells the user to copy the bucket again, which throws
// away what the copy cannot carry, so it must not come for a difference that explains itself.
[[nodiscard]] Result<> warn_of_older_history(BucketRef source, BucketRef destination, std::int64_t held,
                                             std::optional<Timestamp> start);

}  // namespace hl::sync
