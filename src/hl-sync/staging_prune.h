// Takes re-exported buckets out of a staging database. Older versions pushed what they had imported as well;
// nobody reads those buckets, but every device carries them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "hl-sync/folder/db_summary.h"

namespace hl::sync {

struct OwnStagingDb {
    std::filesystem::path path;
    std::vector<DbBucketRow> re_exported;
    std::uint64_t size = 0;
    std::uint64_t reclaimable_bytes = 0;
    bool vacuum_pending = false;  // an earlier run deleted buckets, but could not shrink the file
};

struct PruneOutcome {
    std::int64_t buckets_deleted = 0;
    std::int64_t events_deleted = 0;
    std::uint64_t size_before = 0;
    std::uint64_t size_after = 0;
};

// Both refuse a database that is reached through a link: a peer could have put it there, and it may lead
// anywhere.
[[nodiscard]] Result<OwnStagingDb> inspect_staging_db(const std::filesystem::path& sync_dir,
                                                      const std::filesystem::path& path);
// Deletes all of `re_exported` or none, and then shrinks the file.
[[nodiscard]] Result<PruneOutcome> prune_staging_db(const std::filesystem::path& sync_dir,
                                                    const OwnStagingDb& db);

}  // namespace hl::sync
