// Recovery records: JSON files beside a folder that say where further history of it lies. They are never
// changed or removed, and a record's file name is its identity.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "hl-base/result.h"
#include "hl-platform/io_error.h"

namespace hl::server {

// Every member is a folder.
struct RecoverySources {
    std::filesystem::path chosen_database;
    std::filesystem::path local_backup;
    std::filesystem::path roaming_backup;
    // Where the roaming copy still is when it could not be renamed to `roaming_backup`.
    std::optional<std::filesystem::path> roaming_original;

    bool operator==(const RecoverySources&) const = default;
};

// Stands between the folder's name and the rest of a record's name.
inline constexpr std::string_view kRecoveryRecordInfix = ".recovery-pending-";

// The record that is written when the local folder was kept although both copies held a database.
[[nodiscard]] std::filesystem::path local_wins_record_path(const std::filesystem::path& folder);

[[nodiscard]] platform::IoResult<std::vector<std::filesystem::path>> list_recovery_records(
    const std::filesystem::path& folder);

[[nodiscard]] Result<RecoverySources> read_recovery_sources(const std::filesystem::path& path);

// The file appears whole or not at all, and is on the disk on return.
[[nodiscard]] platform::IoResult<> write_recovery_sources(const std::filesystem::path& path,
                                                          const RecoverySources& sources);

}  // namespace hl::server
