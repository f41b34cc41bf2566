#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hl-base/result.h"
#include "hl-base/time.h"

namespace hl::sync {

struct DbBucketRow {
    std::string name;
    std::int64_t event_count = 0;
};

struct DbSummary {
    std::vector<DbBucketRow> buckets;
    std::optional<std::string> hostname;  // the first of the buckets' that says anything
    std::int64_t total_events = 0;
    std::optional<Timestamp> newest_end;
};

// Reads a database of the sync folder, and leaves no file beside it that would then be replicated.
[[nodiscard]] Result<DbSummary> list_db_buckets(const std::filesystem::path& path);

}  // namespace hl::sync
