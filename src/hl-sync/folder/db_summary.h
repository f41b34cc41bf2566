#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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

// The key under which a staging database keeps the id of the device that writes it, so that a copy of it
// under another name is still known as that device's.
inline constexpr std::string_view kWriterDeviceKey = "hl-sync.device_id";

// The id that the database records of its writer; none where it records none or cannot be read. Reads as
// `list_db_buckets` does.
[[nodiscard]] std::optional<std::string> recorded_device_id(const std::filesystem::path& path);

}  // namespace hl::sync
