#include "hl-server/database_lock.h"

#include <fmt/format.h>

#include "hl-datastore/orphaned_log.h"
#include "hl-platform/file_system.h"
#include "hl-platform/known_folders.h"
#include "hl-program/profile.h"
#include "hl-server/folder_entries.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kServerLine = "server\n";
constexpr std::string_view kMigrationLine = "migration\n";

// SQLite follows links to the file itself, so two names of one database meet at one lock file; so do two
// links to a file that is not there yet, which the first to start creates.
fs::path real_database_path(const fs::path& database) {
    if (auto real = platform::canonical_path(database)) return std::move(*real);
    fs::path target = platform::follow_links(database);
    if (auto folder = platform::canonical_path(target.parent_path())) return *folder / target.filename();
    return target;
}

// Only the first line counts: a shorter one may have been written over a longer.
DatabaseHolder holder_of(const fs::path& lock_file) {
    auto file = platform::File::open(lock_file, platform::OpenMode::Read);
    if (!file) return DatabaseHolder::Server;
    const auto text = platform::read_to_end(*file);
    return text && text->starts_with(kMigrationLine) ? DatabaseHolder::Migration : DatabaseHolder::Server;
}

Result<platform::File, DatabaseLockError> lock_file(const fs::path& path, const fs::path& database,
                                                    DatabaseHolder holder) {
    const auto failure = [&](const platform::IoError& error) {
        return DatabaseLockError{database, fmt::format("its lock file {} cannot be made: {}", path, error)};
    };
    auto file = platform::File::open(path, platform::OpenMode::OpenOrCreate);
    if (!file) return fail(failure(file.error()));
    const auto locked = file->try_lock();
    if (!locked) return fail(failure(locked.error()));
    if (!*locked) return fail(DatabaseLockError{.database = database, .holder = holder_of(path)});
    // Only a help for the message of whoever is refused, so a failure to write it is none.
    const std::string_view line = holder == DatabaseHolder::Migration ? kMigrationLine : kServerLine;
    if (file->seek(0)) static_cast<void>(file->write_all(line));
    return std::move(*file);
}

Result<platform::File, DatabaseLockError> lock_name(const fs::path& database, DatabaseHolder holder) {
    return lock_file(sibling_path(real_database_path(database), ".lock"), database, holder);
}

// An id that fits in 64 bits is written in decimal, as an inode always was; a longer one in 32 hexadecimal
// digits, more than any id of 64 bits has in decimal, so that the two forms never name one file.
std::string identity_lock_name(const platform::FileIdentity& identity) {
    if (identity.file_high == 0) return fmt::format("{}-{}.lock", identity.device, identity.file);
    return fmt::format("{}-{:016x}{:016x}.lock", identity.device, identity.file_high, identity.file);
}

Result<platform::File, DatabaseLockError> lock_identity(const fs::path& database,
                                                        const platform::FileIdentity& identity,
                                                        DatabaseHolder holder) {
    const auto root = platform::local_app_data_folder();
    if (!root) {
        return fail(DatabaseLockError{database, "the system names no folder for its lock file"});
    }
    const fs::path folder = *root / program::kAppDirName / "locks";
    const fs::path path = folder / identity_lock_name(identity);
    if (auto created = platform::create_folders(folder); !created) {
        return fail(DatabaseLockError{
            database, fmt::format("its lock file {} cannot be made: {}", path, created.error())});
    }
    return lock_file(path, database, holder);
}

Result<std::optional<platform::FileIdentity>, DatabaseLockError> identity_of(const fs::path& database) {
    return platform::file_identity(database).map_error([&](const platform::IoError& error) {
        return DatabaseLockError{database, fmt::format("it cannot be examined: {}", error)};
    });
}

// Whichever name is removed loses the events in a log beside it, so the advice is about which name to keep.
std::string hard_link_advice(const fs::path& database) {
    const fs::path log = sibling_path(real_database_path(database), "-wal");
    // The log beside the name of a server that was killed may hold events that the database does not have.
    if (datastore::log_holds_writes(log)) {
        return fmt::format(
            "keep this name: {} beside it holds events that are not yet in the database; remove the other "
            "names, or make them symbolic links to this one",
            log);
    }
    return "remove the other names, or make them symbolic links to this one, but first make sure that none "
           "of them has a file <name>-wal beside it that is not empty: such a file holds events that are not "
           "yet in the database, so keep that name and remove this one instead";
}

Result<void, DatabaseLockError> refuse_second_names(const fs::path& database) {
    const auto names = platform::file_names(database);
    // What cannot even be examined is left to the datastore, which says why it cannot open it.
    if (!names) return {};
    constexpr std::string_view kWhy =
        "a server on another name would keep a write-ahead log of its own and corrupt the database";
    if (names->hard_links > 1) {
        return fail(
            DatabaseLockError{database, fmt::format("it has {} hard links, and {}; {}", names->hard_links,
                                                    kWhy, hard_link_advice(database))});
    }
    if (names->mounted_alone) {
        return fail(DatabaseLockError{
            database,
            fmt::format("it is mounted on a name of its own (a bind mount of the file), and {}; mount "
                        "its folder instead, or link to the file with a symbolic link",
                        kWhy)});
    }
    return {};
}

struct MigrationLock {
    platform::File name;
    std::optional<platform::File> identity;  // none where the file has no identity to lock
};

Result<MigrationLock, DatabaseLockError> lock_for_migration(const fs::path& database) {
    HL_TRY_ASSIGN(platform::File name, lock_name(database, DatabaseHolder::Migration));
    HL_TRY(refuse_second_names(database));
    HL_TRY_ASSIGN(const auto identity, identity_of(database));
    if (!identity) return MigrationLock{std::move(name), {}};
    HL_TRY_ASSIGN(platform::File identity_lock,
                  lock_identity(database, *identity, DatabaseHolder::Migration));
    return MigrationLock{std::move(name), std::move(identity_lock)};
}

}  // namespace

Result<DatabaseLock, DatabaseLockError> DatabaseLock::take(const fs::path& database) {
    HL_TRY_ASSIGN(platform::File name_lock, lock_name(database, DatabaseHolder::Server));
    DatabaseLock lock(database, std::move(name_lock));
    HL_TRY(lock.lock_file_identity());
    return lock;
}

Result<void, DatabaseLockError> DatabaseLock::lock_file_identity() {
    // Anything but a file is left to the datastore to refuse.
    if (!platform::is_file(database_)) return {};
    HL_TRY(refuse_second_names(database_));
    HL_TRY_ASSIGN(const auto identity, identity_of(database_));
    // Where the file cannot be told from those of other volumes, its name would meet the locks of their files
    // and refuse a database that nobody holds. The lock beside it stands alone then.
    if (!identity) {
        identity_lock_.reset();
        return {};
    }
    // A file that took the place of the one locked before is another file.
    if (identity_lock_ && identity_lock_->identity == *identity) return {};
    HL_TRY_ASSIGN(platform::File file, lock_identity(database_, *identity, DatabaseHolder::Server));
    identity_lock_ = IdentityLock{*identity, std::move(file)};
    return {};
}

platform::IoResult<FolderDatabaseLocks> lock_databases_in(const fs::path& folder) {
    FolderDatabaseLocks locks;
    for (const fs::path& database : database_files(folder)) {
        auto locked = lock_for_migration(database);
        if (!locked && locked.error().in_use()) {
            const bool by_migration = locked.error().holder == DatabaseHolder::Migration;
            return fail(platform::IoError(
                std::errc::device_or_resource_busy,
                fmt::format("{} is in use by {}", database,
                            by_migration ? "another folder migration" : "another Horalog server")));
        }
        if (!locked) {
            return fail(
                platform::IoError(std::errc::operation_not_permitted,
                                  fmt::format("{} cannot be moved: {}", database, *locked.error().reason)));
        }
        locks.names.push_back(std::move(locked->name));
        if (locked->identity) locks.identities.push_back(std::move(*locked->identity));
    }
    return locks;
}

}  // namespace hl::server
