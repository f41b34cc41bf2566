#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "hl-sync/engine/access_method.h"
#include "hl-sync/engine/sync_spec.h"
#include "hl-sync/report/report.h"

namespace hl::sync {

// Copies the source's first-hand buckets; what a device has imported never travels on. It is a push when
// `pushing_device_id` is given, and that id then stands in for a host name that says nothing.
//
// A bucket that fails is logged and left out of the result. Only when every bucket fails does the transfer,
// or when the destination can take no more writes, as on a full disk.
[[nodiscard]] Result<std::vector<BucketReport>> transfer_buckets(
    AccessMethod& source, AccessMethod& destination, std::optional<std::string_view> pushing_device_id,
    const SyncSpec& spec);

}  // namespace hl::sync
