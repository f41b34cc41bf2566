// The routes under /api/0, each list with paths relative to the place where it is mounted.
#pragma once

#include <vector>

#include "hl-server/endpoints/router.h"

namespace hl::server {

// At /buckets.
[[nodiscard]] std::vector<Route> bucket_routes();
[[nodiscard]] std::vector<Route> event_read_routes();
[[nodiscard]] std::vector<Route> event_write_routes();
[[nodiscard]] std::vector<Route> bucket_export_routes();

// At /query, /import, /export and /settings.
[[nodiscard]] std::vector<Route> query_routes();
[[nodiscard]] std::vector<Route> import_routes();
[[nodiscard]] std::vector<Route> export_routes();
[[nodiscard]] std::vector<Route> settings_routes();

}  // namespace hl::server
