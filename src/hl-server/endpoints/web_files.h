// The dashboard's files, and the folders that the configuration adds under /pages.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "hl-server/endpoints/embedded_assets.h"
#include "hl-server/endpoints/router.h"

namespace hl::server {

// For "/". A file comes from the state's `webui_path` when it is there, else from `embedded`.
[[nodiscard]] std::vector<Route> dashboard_routes(std::span<const EmbeddedAsset> embedded);

// Serves the folder at /pages/<name>. It fails when that is no folder, or the name cannot be part of a path.
[[nodiscard]] Result<> mount_custom_static(Router& router, std::string_view name, std::string_view folder);

}  // namespace hl::server
