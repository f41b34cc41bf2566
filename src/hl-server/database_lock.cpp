#include "hl-server/database_lock.h"

#include "hl-platform/file_system.h"
#include "hl-server/folder_entries.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;

// SQLite follows links to the file itself, so two names of one database meet at one lock file; so do two
// links to a file that is not there yet, which the first to start creates.
fs::path real_database_path(const fs::path& database) {
    if (auto real = platform::canonical_path(database)) return std::move(*real);
    fs::path target = platform::follow_links(database);
    if (auto folder = platform::canonical_path(target.parent_path())) return *folder / target.filename();
    return target;
}

Result<platform::File, DatabaseLockError> lock_name(const fs::path& database) {
    const fs::path path = sibling_path(real_database_path(database), ".lock");
    auto file = platform::File::open(path, platform::OpenMode::OpenOrCreate);
    if (!file) return fail(DatabaseLockError{path, std::move(file.error())});
    const auto locked = file->try_lock();
    if (!locked) return fail(DatabaseLockError{path, locked.error()});
    if (!*locked) return fail(DatabaseLockError{path, std::nullopt});
    return std::move(*file);
}

Result<platform::FileLock, DatabaseLockError> lock_file(const fs::path& database) {
    auto locked = platform::FileLock::try_lock(database);
    if (!locked) return fail(DatabaseLockError{database, std::move(locked.error())});
    if (!*locked) return fail(DatabaseLockError{database, std::nullopt});
    return std::move(**locked);
}

}  // namespace

Result<DatabaseLock, DatabaseLockError> DatabaseLock::take(const fs::path& database) {
    HL_TRY_ASSIGN(platform::File name_lock, lock_name(database));
    DatabaseLock lock(database, std::move(name_lock));
    if (platform::is_file(database)) HL_TRY(lock.cover_file());
    return lock;
}

Result<void, DatabaseLockError> DatabaseLock::cover_file() {
    if (file_lock_) return {};
    if (!platform::path_exists(database_)) {
        // Through a link that leads nowhere yet, as SQLite would create it.
        if (auto created = platform::File::open(database_, platform::OpenMode::OpenOrCreate); !created)
            return fail(DatabaseLockError{database_, std::move(created.error())});
    }
    // Anything but a file is left to the datastore to refuse.
    if (!platform::is_file(database_)) return {};
    HL_TRY_ASSIGN(file_lock_, lock_file(database_));
    return {};
}

platform::IoResult<std::vector<platform::FileLock>> lock_databases_in(const fs::path& folder) {
    std::vector<platform::FileLock> locks;
    for (const fs::path& database : database_files(folder)) {
        auto locked = lock_file(database);
        if (!locked && locked.error().in_use()) {
            return fail(platform::IoError(std::errc::device_or_resource_busy,
                                          fmt::format("{} is in use by another Horalog server", database)));
        }
        if (!locked) return fail(std::move(*locked.error().reason));
        locks.push_back(std::move(*locked));
    }
    return locks;
}

}  // namespace hl::server
