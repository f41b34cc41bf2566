// What the routes under /api/0/buckets take from the path and the query.
#pragma once

#include <cstdint>
#include <string>

#include "hl-base/log.h"
#include "hl-datastore/selection.h"
#include "hl-server/endpoints/router.h"

namespace hl::server {

inline constexpr log::Target kBucketLog{"hl_server::endpoints::bucket"};
// For requests that are turned away before a route's own work.
inline constexpr log::Target kBucketGuardLog{"hl_server::endpoints::bucket::_"};

[[nodiscard]] inline const std::string& bucket_id_param(const Call& call) {
    return call.arguments[0];
}

[[nodiscard]] ApiResult<std::int64_t> event_id_param(const Call& call);
[[nodiscard]] ApiResult<double> pulsetime_param(const Call& call);

enum class Years { Storable, Any };

// From `start`, `end` and `limit`, each optional. A limit that is no number counts as absent.
[[nodiscard]] ApiResult<datastore::EventSelection> selection_params(const Call& call, Years years);

}  // namespace hl::server
