#pragma once

#include <filesystem>

#include "client/client.h"

namespace hl::sync {

// The `list` command: logs the buckets of the local server, of this device's staging database, which it
// creates if need be, and of the peers. It looks at the 2-level layout only.
[[nodiscard]] Result<> run_list(const client::HlClient& client, const std::filesystem::path& sync_dir);

}  // namespace hl::sync
