// The two forms of the `sync` command. Both log the summary of what they did, and store its report for
// `status`.
#pragma once

#include <filesystem>

#include "client/client.h"
#include "hl-sync/command_line.h"
#include "hl-sync/engine/sync_spec.h"

namespace hl::sync {

// Without options: pulls from the host folders, all of them unless `hosts` is given, and pushes into our own.
[[nodiscard]] Result<> pull_then_push(const client::HlClient& client, const std::filesystem::path& sync_dir,
                                      const NameList& hosts);

// With options, and in the daemon: one pass in the sync folder itself.
[[nodiscard]] Result<SyncSpec> make_sync_spec(const std::filesystem::path& sync_dir,
                                              const PassOptions& options);
[[nodiscard]] Result<> run_recorded_pass(const client::HlClient& client, const SyncSpec& spec, SyncMode mode);

}  // namespace hl::sync
