// One database file, one server.
//
// A server holds two locks on its database, from before anything writes into its folder until its datastore
// has closed:
// - the lock of the file "<name>.lock" beside the file that the name leads to, which stands for the database
//   while there is none yet, and nothing but a link can lead to it;
// - the file's own lock (hl-platform/file_lock.h), which every name of the file meets: a link, a hard link, a
//   bind mount of the file alone. Each name has a write-ahead log of its own, so two servers on one file
//   would overwrite each other's. It is taken once the file is there, and at the latest before the datastore
//   opens it.
// A folder migration takes the file's own lock of each database that it moves, before it copies them and
// until they are moved, and moves nothing whose lock another holds. So no running server's database is moved
// or set aside, and no server starts on one that is moving. The system drops every lock when its process
// ends, however it ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hl-base/result.h"
#include "hl-platform/file.h"
#include "hl-platform/file_lock.h"

namespace hl::server {

struct DatabaseLockError {
    // Only a failure of the system has a reason.
    std::filesystem::path path;  // of the lock that could not be taken
    std::optional<platform::IoError> reason;

    [[nodiscard]] bool in_use() const { return !reason; }
};

class DatabaseLock {
public:
    // Both locks, the file's own only when the file exists; the lock file beside it is created.
    [[nodiscard]] static Result<DatabaseLock, DatabaseLockError> take(const std::filesystem::path& database);

    // Takes the file's own lock unless it is held already, and creates the file empty when it is missing,
    // which the datastore opens as a new database. A failure closes a descriptor of the file (file_lock.h),
    // so this is for a time when no connection of this process has it open.
    [[nodiscard]] Result<void, DatabaseLockError> cover_file();

private:
    DatabaseLock(std::filesystem::path database, platform::File name_lock)
        : database_(std::move(database)), name_lock_(std::move(name_lock)) {}

    std::filesystem::path database_;
    platform::File name_lock_;
    std::optional<platform::FileLock> file_lock_;
};

// The file's own locks of the databases directly in `folder`, which a migration is about to move. Fails with
// "{} is in use by another Horalog server" when another holds one.
[[nodiscard]] platform::IoResult<std::vector<platform::FileLock>> lock_databases_in(
    const std::filesystem::path& folder);

}  // namespace hl::server
