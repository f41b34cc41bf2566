// hl-sync's own "config.toml".
#pragma once

#include <filesystem>
#include <optional>

#include "hl-base/result.h"

namespace hl::sync {

struct DaemonConfig {
    bool pull = false;  // importing is opt-in: it changes what the dashboard shows
};

struct SyncConfig {
    DaemonConfig daemon;
};

[[nodiscard]] std::filesystem::path sync_config_file(const std::filesystem::path& folder);

// None when there is no such file. Creates nothing. The error is the program's own text, to be shown as
// `log::Lines`.
[[nodiscard]] Result<std::optional<SyncConfig>> read_sync_config(const std::filesystem::path& folder);

// Writes the defaults when there is no such file. After that the file is the user's, and is never rewritten.
[[nodiscard]] Result<SyncConfig> load_or_create_sync_config(const std::filesystem::path& folder);

}  // namespace hl::sync
