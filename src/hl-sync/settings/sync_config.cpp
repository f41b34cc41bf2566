#include "hl-sync/settings/sync_config.h"

#include "hl-base/log.h"
#include "hl-platform/file_system.h"
#include "hl-program/toml.h"

namespace hl::sync {

// The record reader finds these by their arguments, which it could not in the anonymous namespace.

static bool read(record::Source& in, DaemonConfig& config) {
    return read_record(in, "DaemonConfig", record::defaulted("pull", config.pull));
}

static bool read(record::Source& in, SyncConfig& config) {
    return read_record(in, "SyncConfig", record::defaulted("daemon", config.daemon));
}

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultText =
    "# hl-sync config\n"
    "[daemon]\n"
    "pull = false   # default; set true to import peers from the sync folder every pass\n";

// The error is the program's own text, and keeps the lines of the parser's diagram.
Result<SyncConfig> load(const fs::path& file) {
    const auto text = platform::read_text_file(file);
    if (!text) return fail(log::format_escaped("{}", text.error()));
    return program::from_toml<SyncConfig>(*text).map_error(&program::TomlError::text);
}

}  // namespace

fs::path sync_config_file(const fs::path& folder) {
    return folder / "config.toml";
}

Result<std::optional<SyncConfig>> read_sync_config(const fs::path& folder) {
    const fs::path file = sync_config_file(folder);
    if (!platform::is_file(file)) return std::nullopt;
    return load(file);
}

Result<SyncConfig> load_or_create_sync_config(const fs::path& folder) {
    if (auto created = platform::create_folders(folder); !created) {
        return fail("Failed to create folder {}: {}", folder, created.error());
    }
    const fs::path file = sync_config_file(folder);
    if (!platform::is_file(file)) {
        // Whole or not at all: a file cut short by a full disk would be read at every later start.
        if (auto written = platform::write_file_atomic(file, kDefaultText); !written) {
            return fail("Failed to write {}: {}", file, written.error());
        }
    }
    return load(file);
}

}  // namespace hl::sync
