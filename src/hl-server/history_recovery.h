// A move from the roaming application data can leave history in up to three databases. Recovery merges them
// into the one in use, each once, and changes none of the others.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "hl-base/result.h"

namespace hl::server {

// `recover_pending_history` for the profile's database; a recovery that fails is a fatal stop. Recovery
// writes into the database, so only the server that holds it may call this.
void recover_database_history(const std::filesystem::path& database, std::string_view profile);

// Applies the recovery records of the folder that holds `database`, which is restored from them when it is
// missing. With `mark_legacy_import`, a database that a migration selected is marked for the import of the
// older server's database.
[[nodiscard]] Result<> recover_pending_history(const std::filesystem::path& database,
                                               bool mark_legacy_import);

// Whether the default profile still owes that import, which v0.14.0 skipped.
[[nodiscard]] bool legacy_import_pending();

}  // namespace hl::server
