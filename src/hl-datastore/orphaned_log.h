// A database and its write-ahead log apart.
#pragma once

#include <filesystem>

#include "hl-base/result.h"

namespace hl::datastore {

// SQLite names the log after the database, and throws away the log of a database that it creates, however
// many commits it holds. A log that is not empty beside no database is what is left of a server that was
// killed after its database had been moved or removed, and only that database can take its writes back. Fails
// with the reason and what to do, as a clause; the log is left as it is.
[[nodiscard]] Result<> refuse_orphaned_log(const std::filesystem::path& database);

// A file that was not closed holds its last commits only in its log. Served without it, it would lose them,
// and the log, put back later, would be replayed over what was written since. Fails with the reason and what
// to do, as a clause, when the file says that it is open and there is no log beside it at all; an empty log
// is what a server killed after a checkpoint leaves, and SQLite recovers from it. Nothing is changed on disk.
[[nodiscard]] Result<> refuse_database_without_its_log(const std::filesystem::path& database);

}  // namespace hl::datastore
