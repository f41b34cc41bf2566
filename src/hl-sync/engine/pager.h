#pragma once

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// `for_each_page` for a store that only answers newest first and cuts events at a request's end, as the
// server does. It reads the bucket twice: down, to learn where the pages fall, and up again.
[[nodiscard]] Result<> page_oldest_first(BucketRef bucket, std::optional<Timestamp> start,
                                         AccessMethod::PageVisitor visit);

}  // namespace hl::sync
