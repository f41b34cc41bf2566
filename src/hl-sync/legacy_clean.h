#pragma once

#include <filesystem>

#include "client/client.h"

namespace hl::sync {

// `status --clean-legacy`: lists the re-exported buckets in this device's own staging databases and, unless
// it is a dry run, deletes them. It goes on past a database that it cannot handle, and fails at the end.
[[nodiscard]] Result<> prune_legacy_reexports(const client::HlClient& client,
                                              const std::filesystem::path& sync_dir, bool dry_run);

}  // namespace hl::sync
