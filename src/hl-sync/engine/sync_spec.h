#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hl-base/time.h"

namespace hl::sync {

// What one pass works on.
struct SyncSpec {
    std::filesystem::path path;                       // the sync folder, or a host folder in it
    std::optional<std::filesystem::path> path_db;     // the only database to pull from
    std::optional<std::vector<std::string>> buckets;  // an empty list, or one with "*", means all
    std::optional<Timestamp> start;                   // for buckets whose destination has no events yet
};

}  // namespace hl::sync
