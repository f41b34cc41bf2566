// Where a source bucket's events go. Both find the bucket or create it, and give its id.
#pragma once

#include <string>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// In the staging database a bucket keeps its id.
[[nodiscard]] Result<std::string> resolve_push_destination(AccessMethod& staging, const Bucket& bucket);

// In the local server it is named after its origin, and one without a usable origin is refused: the histories
// of two such devices would be mixed for good.
[[nodiscard]] Result<std::string> resolve_pull_destination(AccessMethod& server, const Bucket& bucket);

}  // namespace hl::sync
