// The write-ahead log of a database that is not there.
#pragma once

#include <filesystem>

#include "hl-base/result.h"

namespace hl::datastore {

// SQLite names the log after the database, and throws away the log of a database that it creates, however
// many commits it holds. A log that is not empty beside no database is what is left of a server that was
// killed after its database had been moved or removed, and only that database can take its writes back. Fails
// with the reason and what to do, as a clause; the log is left as it is.
[[nodiscard]] Result<> refuse_orphaned_log(const std::filesystem::path& database);

}  // namespace hl::datastore
