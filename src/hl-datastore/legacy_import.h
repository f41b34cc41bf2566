// Takes over the history that the older server kept in a database of its own.
#pragma once

#include <filesystem>
#include <optional>

#include "hl-datastore/instance.h"

namespace hl::datastore {

enum class LegacyImportOutcome { Skipped, Imported, Failed };

// Copies its buckets and the events that the store lacks, if the database is new or `force` is set. The file
// is only read; without a path it is looked for where that server kept it. The caller holds a write
// transaction, and after a failure, which is logged, rolls it back and reloads the store's buckets.
[[nodiscard]] LegacyImportOutcome import_legacy_if_new(
    DatastoreInstance& store, const std::optional<std::filesystem::path>& legacy_db_path, bool force);

}  // namespace hl::datastore
