// Brings history together that was written to several files. Runs on the caller's thread with connections of
// its own, before a worker is started on the result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "hl-datastore/sqlite.h"

namespace hl::datastore {

struct RecoverySummary {
    std::uint64_t buckets_created = 0;
    std::uint64_t events_inserted = 0;
    std::uint64_t duplicates_skipped = 0;

    bool operator==(const RecoverySummary&) const = default;
};

// Adds to the target what only the source holds, all or nothing, after backing the target up to
// `backup_path`. The source is only read. The summary is zero, and no row has changed, when a source with
// this key has been merged before or the source's content cannot be understood.
[[nodiscard]] Result<RecoverySummary> recover_history(const std::filesystem::path& target_path,
                                                      const std::filesystem::path& source_path,
                                                      const std::filesystem::path& backup_path,
                                                      std::string_view source_key);

// Copies the database into a file that must not exist yet, checks the copy and flushes it to the disk.
[[nodiscard]] Result<> backup_database(sqlite::Connection& source,
                                       const std::filesystem::path& destination_path);

}  // namespace hl::datastore
