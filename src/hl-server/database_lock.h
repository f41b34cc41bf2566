// One database file, one server.
//
// SQLite keeps a write-ahead log beside the name through which a file is opened, so two servers that reach
// one file through two names would each replay a log that the other does not see, and overwrite each other's
// pages. The rule has three parts:
// - No server and no folder migration takes a database file that can be reached by a route that passes by its
//   folder: one with a second hard link, or one that is mounted on a name of its own (a bind mount of the
//   file alone). Every other second name passes through the folder of the file itself, and so meets the same
//   log.
// - A server holds the lock of the file "<name>.lock" beside the file that the name leads to, from before
//   anything writes into its folder until its datastore has closed. Every remaining second name reaches that
//   lock file too: a symbolic link to the file is followed, and a link or bind mount of the folder, or a
//   second mount of its file system, leads into that very folder. The lock stands for the database while
//   there is none yet, and it is a file of its own, so it never meets SQLite's locks of the database on any
//   file system where SQLite's log works.
// - Once the file is there (right after the datastore has created a new one, which no other name can lead to
//   yet), the server also holds, until its datastore has closed, the lock of a file named
//   after the database's identity, "<local application data>/horalog/locks/<device>-<file>.lock" (the device
//   and inode; on Windows the volume's serial number and the file id, in 32 hexadecimal digits where it needs
//   more than 64 bits). Where the system cannot tell the file from those of other volumes (a serial number of
//   0), that name would meet the locks of other databases, and the lock beside the file stands alone: Windows
//   lets nobody rename or remove a name of a file that SQLite holds open. Both checks above are made at the
//   start only, and the lock beside the file stays where it was: a database that is renamed under a running
//   server, or whose first hard link is removed, would pass them under its new name and meet another lock
//   file. Its identity goes with it. The folder is the user's own and lies outside every data folder, so
//   that a migration can hold the lock through its renames; the lock file is opened for writing, which a file
//   system that emulates the lock as a record lock asks for, and it is never the database itself.
// A folder migration holds the same locks of the databases that it moves while it copies them, and moves none
// whose lock another holds. The holder writes what it is into the lock files, so that the one refused can say
// who holds it. The system drops every lock when its process ends, however it ends, so a lock file left
// behind holds nothing and needs no cleaning.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hl-base/result.h"
#include "hl-platform/file.h"
#include "hl-platform/file_system.h"

namespace hl::server {

enum class DatabaseHolder { Server, Migration };

struct DatabaseLockError {
    std::filesystem::path database;
    // Why the database cannot be taken at all, as a clause: "its lock file … cannot be made: …". Absent when
    // another holds it.
    std::optional<std::string> reason;
    DatabaseHolder holder = DatabaseHolder::Server;  // when another holds it

    [[nodiscard]] bool in_use() const { return !reason; }
};

class DatabaseLock {
public:
    // The lock for a server; the lock file is created. A database that is there already is refused when it
    // has a second name.
    [[nodiscard]] static Result<DatabaseLock, DatabaseLockError> take(const std::filesystem::path& database);

    // Takes the lock of the database file's identity, and first refuses the file when it has a second name;
    // while there is no file yet, does nothing. The older database's import or the history recovery may have
    // created it since the lock was taken, so this comes right before the datastore opens it, and again once
    // the datastore is open, for a file that it created itself. A file that took the place of the one whose
    // identity is held gets its own lock.
    [[nodiscard]] Result<void, DatabaseLockError> lock_file_identity();

private:
    struct IdentityLock {
        platform::FileIdentity identity;
        platform::File file;
    };

    DatabaseLock(std::filesystem::path database, platform::File name_lock)
        : database_(std::move(database)), name_lock_(std::move(name_lock)) {}

    std::filesystem::path database_;
    platform::File name_lock_;
    std::optional<IdentityLock> identity_lock_;
};

// What a migration holds of the databases in one folder.
struct FolderDatabaseLocks {
    std::vector<platform::File> names;       // the lock files in the folder
    std::vector<platform::File> identities;  // outside it
};

// The locks of the databases directly in `folder`, for a migration that is about to move them. Fails with
// "{} is in use by another Horalog server" when another holds one, and refuses a database with a second name.
[[nodiscard]] platform::IoResult<FolderDatabaseLocks> lock_databases_in(const std::filesystem::path& folder);

}  // namespace hl::server
