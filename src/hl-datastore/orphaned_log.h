// The write-ahead log of a database that is not there, is empty, or is cut short.
#pragma once

#include <filesystem>

#include "hl-base/result.h"

namespace hl::datastore {

// Whether the write-ahead log `log` holds anything: what a killed server committed last waits there until it
// is in the database.
[[nodiscard]] bool log_holds_writes(const std::filesystem::path& log);

// SQLite names the log after the database, and throws away the log of a database that it creates, or that it
// finds empty, however many commits the log holds; it does so in any mode but the immutable one, also when it
// only reads. Into a file shorter than its own header says, or too short to hold the header, it writes the
// log at the first checkpoint and then deletes it, and the file stays damaged. A log that is not empty beside
// no database, an empty file or one cut short is what is left of a server that was killed after its database
// had been moved, removed or emptied, as a copy back onto a full disk leaves it, and only that database can
// take its writes back. Fails with the reason and what to do, as a clause; the log and the file are left as
// they are. A file that cannot be examined is left to whoever opens it, which says why it cannot, and so is
// one cut short without a log beside it, or whose log holds every page that it lacks, as a checkpoint that a
// kill or a power cut stopped part way leaves them: SQLite makes that file whole from the log.
[[nodiscard]] Result<> refuse_orphaned_log(const std::filesystem::path& database);

}  // namespace hl::datastore
