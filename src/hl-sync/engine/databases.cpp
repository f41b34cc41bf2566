/*
 * Opens the two kinds of sync database as DatabaseAccess: this device's own for writing, and a
 * peer's read-only. For its own, the device id is checked, a file under the legacy name is moved
 * or reported, and only then is the store opened and marked with the device id. That order
 * matters, since opening creates a missing file, and a legacy database is moved only while the
 * current name is free.
 */
#include "hl-sync/engine/databases.h"

#include <array>

#include "hl-base/text.h"
#include "hl-datastore/read_only.h"
#include "hl-platform/file_system.h"
#include "hl-sync/engine/engine_log.h"
#include "hl-sync/folder/db_summary.h"
#include "hl-sync/folder/paths.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

constexpr std::array kSidecarSuffixes = {"-wal", "-shm"};

// Appends to the file name itself: "a.db" and "-wal" give "a.db-wal", where the / operator would
// give a path inside "a.db".
fs::path sidecar(fs::path database, const char* suffix) {
    return database += suffix;
}

// Windows takes dots and blanks off the end of a name, and reads what stands before a colon as a drive.
bool is_plain_folder_name(std::string_view name) {
    // The first test refuses an empty name, "." and "..", the second anything that could reach
    // another folder. The sv suffix keeps the NUL in the set; as a plain C string the set would
    // end before it.
    return name.find_first_not_of(". ") != std::string_view::npos &&
           name.find_first_of("/\\:\0"sv) == std::string_view::npos;
}

Result<> require_utf8(const fs::path& path) {
    if (!platform::path_to_utf8(path)) return fail("Sync database path is not valid UTF-8: {}", path);
    return {};
}

// False when another run has been quicker.
Result<bool> rename_unless_gone(const fs::path& from, const fs::path& to) {
    // A failed rename is an error only while the source is still there. If it is gone, another run
    // took it, and the answer is false.
    const auto renamed = platform::rename_path(from, to);
    if (!renamed && platform::path_exists(from)) return fail(renamed.error().text());
    return renamed.has_value();
}

// The database goes last, so that it is never opened under its new name without its write-ahead log.
Result<> move_legacy_database(const fs::path& legacy, const fs::path& current) {
    for (const char* suffix : kSidecarSuffixes) {
        const fs::path from = sidecar(legacy, suffix);
        const fs::path to = sidecar(current, suffix);
        // Lets a move that stopped midway be finished: the database still has its old name, so the
        // next run comes here again, passes over the sidecars already moved and goes on with the
        // rest. A sidecar already under the new name is never overwritten.
        if (!platform::path_exists(from) || platform::path_exists(to)) continue;
        HL_TRY_ASSIGN(const bool moved, rename_unless_gone(from, to));
        if (!moved) kSyncLog.info("Legacy sidecar {} was already moved by a concurrent run", from);
    }
    HL_TRY_ASSIGN(const bool renamed, rename_unless_gone(legacy, current));
    if (renamed) {
        kSyncLog.info("Renamed legacy staging database {} to {}", legacy, current);
    } else {
        kSyncLog.info("Legacy staging database {} was already renamed by a concurrent run", legacy);
    }
    return {};
}

void warn_of_both_names(const fs::path& legacy, const fs::path& current) {
    kSyncLog.warn(
        "Both {} and {} exist; using sync.db and leaving test.db and its sidecars untouched for manual "
        "inspection",
        current, legacy);
    // A size that cannot be read counts as 0. An unreadable legacy file thus never brings the
    // second warning, while an unreadable current one does as soon as the legacy file has any
    // content.
    const std::uint64_t legacy_size = size_of(legacy).value_or(0);
    const std::uint64_t current_size = size_of(current).value_or(0);
    if (legacy_size > current_size) {
        kSyncLog.warn(
            "test.db is larger than sync.db ({} vs {} bytes); if sync.db is a placeholder, checkpoint and "
            "reconcile "
            "test.db manually before deleting it",
            legacy_size, current_size);
    }
}

void warn_of_orphaned_sidecars(const fs::path& legacy, const fs::path& current) {
    for (const char* suffix : kSidecarSuffixes) {
        // Called only when the legacy database is gone and the current one exists, so nothing here
        // would still claim such a sidecar.
        if (const fs::path orphan = sidecar(legacy, suffix); platform::path_exists(orphan)) {
            kSyncLog.warn("Found orphaned {} while {} exists; leaving it untouched for manual inspection",
                          orphan, current);
        }
    }
}

}  // namespace

Result<DatabaseAccess> open_staging_datastore(const fs::path& folder, std::string_view device_id) {
    // The id becomes a folder name below, so it is checked before any path is built from it or any
    // folder made.
    if (!is_plain_folder_name(device_id)) {
        return fail("The server's device_id {} is not a plain folder name", quoted_text(device_id));
    }
    const fs::path dir = folder / platform::path_from_utf8(device_id);
    const fs::path legacy = dir / kLegacyStagingName;
    const fs::path current = dir / kStagingName;
    HL_TRY(require_utf8(current));
    if (auto created = platform::create_folders(dir); !created) {
        return fail("Failed to create folder {}: {}", dir, created.error());
    }

    const bool has_legacy = platform::path_exists(legacy);
    if (!platform::path_exists(current)) {
        // With neither file present nothing happens here, and the open below creates the database.
        // A failed move returns before that open, which would otherwise put a new file in the way
        // of the next attempt.
        if (has_legacy) HL_TRY(move_legacy_database(legacy, current));
    } else if (has_legacy) {
        warn_of_both_names(legacy, current);
    } else {
        warn_of_orphaned_sidecars(legacy, current);
    }

    // Asked after the move and before the open: earlier, a renamed database would be logged as
    // new; later, the file would exist in either case.
    const bool is_new = !platform::path_exists(current);
    datastore::DatastoreHandle store = datastore::DatastoreHandle::open(current);
    // Otherwise a store that could not be opened, as on a full disk, would tell only that its worker is gone.
    if (Result<> opened = store.wait_until_open(); !opened) {
        return fail("Failed to open staging database {}: {}", current, opened.error());
    }
    if (is_new) kSyncLog.info("Creating new database file: {}", current);
    // So that a copy of the file, or the file under another name, is never pulled back as a peer's.
    if (store.get_key_value(kWriterDeviceKey) != device_id) {
        if (auto recorded = store.set_key_value_commit(kWriterDeviceKey, device_id); !recorded) {
            return fail("Failed to record this device in staging database {}: {}", current, recorded.error());
        }
    }
    return DatabaseAccess(std::move(store), current);
}

Result<PeerDbOpen> open_peer_db_readonly(const fs::path& path) {
    HL_TRY(require_utf8(path));
    auto store = datastore::open_readonly_checked(path);
    if (store) return DatabaseAccess(std::move(*store), path);
    // A version that is too old is a result and not an error: the caller gets Incompatible with
    // the reason and can go on to other peers. Any other failure to open is returned as an error.
    if (store.error().kind != datastore::DatastoreError::Kind::OldDbVersion) {
        return fail("Failed to open remote db {}: {}", path, store.error());
    }
    kSyncLog.warn("Skipping peer db {}: {}", path, store.error().text);
    return Incompatible{store.error().text};
}

}  // namespace hl::sync
