// Horalog v0.14.0 wrote to the roaming application data by mistake. A folder may therefore exist twice: as
// the target under the local root and as the misplaced copy under the roaming one. This decides between them.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "hl-base/result.h"
#include "hl-server/folder_migration.h"

namespace hl::server {

// The database with the later newest event ranks higher, and then the one with more events.
struct HistoryRank {
    std::optional<std::int64_t> newest_start;
    std::int64_t event_count = 0;

    friend auto operator<=>(const HistoryRank&, const HistoryRank&) = default;
};

// Only reads, and fails for anything but a sound history database: also for an empty file beside a
// write-ahead log that holds writes, which a read would have SQLite throw away.
[[nodiscard]] Result<HistoryRank> probe_history(const std::filesystem::path& database);

// True when the misplaced copy is the one to use. In any doubt the target stays, and so it does where a
// write-ahead log that holds writes lies beside its database, which is missing (orphaned_log.h). Changes
// nothing.
[[nodiscard]] bool choose_module_dir(const std::filesystem::path& target,
                                     const std::filesystem::path& misplaced);

struct ResolvedDir {
    std::filesystem::path path;
    bool database_migrated = false;
};

// Acts on that choice. A migration that fails is logged and changes nothing; the misplaced copy is then used
// where it lies.
[[nodiscard]] ResolvedDir migrate_misplaced_dir(const std::filesystem::path& target,
                                                const std::filesystem::path& misplaced,
                                                const FileCopier& copy = plain_file_copy);

}  // namespace hl::server
