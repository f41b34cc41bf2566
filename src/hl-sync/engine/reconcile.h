#pragma once

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// Carries over the edits to events that begin in the seven days before the resume point. An edit keeps an
// event's span, so only spans that both sides have are compared: deletions and events filled in later do not
// travel.
//
// Events are compared, and replaced, as far as the resume point. The copy that follows gives them their ends.
[[nodiscard]] Result<> reconcile_boundary(BucketRef source, BucketRef destination, Timestamp resume_point);

}  // namespace hl::sync
