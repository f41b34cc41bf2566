// The passes of the plain `sync` command, which works in host folders: "<sync folder>/<host name>/<device
// id>".
#pragma once

#include <filesystem>
#include <string_view>

#include "client/client.h"
#include "hl-sync/report/report.h"

namespace hl::sync {

// Pulls one database of each device. Fails, after storing its report, only when none of them could be pulled.
[[nodiscard]] Result<SyncReport> pull_all(const client::HlClient& client,
                                          const std::filesystem::path& sync_dir);

// Pulls the best database of one host folder.
[[nodiscard]] Result<SyncReport> pull_from_host(const client::HlClient& client,
                                                const std::filesystem::path& sync_dir, std::string_view host);

[[nodiscard]] Result<SyncReport> push(const client::HlClient& client, const std::filesystem::path& sync_dir);

}  // namespace hl::sync
