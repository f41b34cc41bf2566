// One-off repairs of buckets that older versions left behind. Each gives the number that it changed.
#pragma once

#include <cstdint>
#include <string_view>

#include "hl-datastore/instance.h"

namespace hl::datastore {

// Gives this name to the buckets whose host is "unknown" or "Unknown".
[[nodiscard]] DatastoreResponse<std::int64_t> migrate_hostname(DatastoreInstance& store,
                                                               std::string_view hostname);

// Takes the "-test" out of the ids that begin with "hl-watcher-android-test". Where the new id is taken, the
// events move over instead, except those that overlap another; a bucket that keeps any stays and is not
// counted.
[[nodiscard]] DatastoreResponse<std::int64_t> merge_legacy_android_buckets(DatastoreInstance& store);

}  // namespace hl::datastore
