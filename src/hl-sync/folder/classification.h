// Says what each thing in the sync folder is, for people who wonder why nothing is pulled.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hl-base/result.h"

namespace hl::sync {

enum class SyncFolderLayout { TwoLevel, ThreeLevel };
enum class SyncFolderEntryKind { Peer, OwnStaging, Unrecognised };

struct SyncFolderEntry {
    std::filesystem::path path;
    SyncFolderEntryKind kind = SyncFolderEntryKind::Unrecognised;
    bool is_database = false;
    std::optional<std::uint64_t> size;  // of databases only
    std::optional<SyncFolderLayout> layout;
    std::optional<std::string> host;
    std::optional<std::string> device_id;
    std::optional<std::string> reason;  // why a pull would not import it
};

// Every database and every stray file or folder, by path. Without a device id no entry is our own. A folder
// that does not exist has no entries, but any that cannot be listed is an error.
[[nodiscard]] Result<std::vector<SyncFolderEntry>> classify_sync_folder(
    const std::filesystem::path& sync_dir, const std::optional<std::string>& own_device_id);

// The entries that are databases of a known device, by its id.
using DeviceDatabases = std::map<std::string, std::vector<const SyncFolderEntry*>>;
[[nodiscard]] DeviceDatabases databases_by_device(std::span<const SyncFolderEntry> entries);

// None unless the device has several databases. The names that it quotes are escaped.
[[nodiscard]] std::optional<std::string> duplicate_device_warning(const DeviceDatabases::value_type& device);

// One line, and a second for the reason, without a final line feed. The path and the reason are escaped,
// so that the text may be shown as `log::Lines`.
[[nodiscard]] std::string format_entry_line(const SyncFolderEntry& entry);

// "1023 B", "1.5 MB"
[[nodiscard]] std::string format_size(std::uint64_t bytes);

}  // namespace hl::sync
