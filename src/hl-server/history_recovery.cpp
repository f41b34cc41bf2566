/*
 * Merges the histories that a folder's recovery records name into the database in use, restoring
 * that database from one of them first when it is missing. `recover_pending_history` lists the
 * records, takes the migration lock, checks the database and hands the records one by one to
 * `apply_record`, which merges the local source and then the roaming one. The label of a merge is
 * built from the record's name and the side, so a later start passes the same label for the same
 * source. `legacy_import_pending` reads back the mark that `apply_record` may have written.
 */
#include "hl-server/history_recovery.h"

#include "hl-datastore/orphaned_log.h"
#include "hl-datastore/recovery.h"
#include "hl-platform/file_system.h"
#include "hl-program/fatal.h"
#include "hl-program/profile.h"
#include "hl-server/dirs.h"
#include "hl-server/folder_entries.h"
#include "hl-server/misplaced_dir.h"
#include "hl-server/recovery_sources.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;
namespace sqlite = datastore::sqlite;

constexpr auto kIoText = &platform::IoError::text;
constexpr auto kSqlText = &sqlite::Error::message;

// SQLite would take the journals of the lost database for those of the restored one, and replay them into it.
platform::IoResult<> set_stale_journals_aside(const fs::path& database) {
    // One stamp serves all the suffixes, so journals that were set aside together can be told by
    // their names.
    const std::string stamp = migration_stamp();
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path journal = sibling_path(database, suffix);
        if (!platform::path_exists(journal)) continue;
        HL_TRY(platform::rename_path(journal, unique_sibling_path(journal, ".stale-", stamp)));
    }
    return {};
}

// Builds the copy under a staging name beside the database and renames it last, so a copy that
// fails halfway never bears the database's name. The source is read through SQLite, which also
// sees commits that are still in its write-ahead log.
Result<> restore(const fs::path& database, const fs::path& source) {
    const fs::path staging = unique_sibling_path(database, ".recovering-", migration_stamp());
    HL_TRY_ASSIGN(auto connection,
                  sqlite::Connection::open(source, sqlite::Access::ReadOnly).map_error(kSqlText));
    HL_TRY(datastore::backup_database(connection, staging));
    // This must come before the rename: a stop between the two steps in the other order would
    // leave the restored database beside the old journals.
    HL_TRY(set_stale_journals_aside(database).map_error(kIoText));
    return platform::rename_path(staging, database).map_error(kIoText);
}

Result<> merge_source(const fs::path& database, const fs::path& source_folder, std::string_view label) {
    const fs::path source = source_folder / database.filename();
    // Nothing to merge is a success. The record of a local folder that won names that folder as
    // its own local backup, so here the source equals the database and is passed over.
    if (source == database || !platform::is_file(source)) return {};
    // An unreadable source is skipped without an error, so the record's other source still gets
    // its turn.
    if (const auto rank = probe_history(source); !rank) {
        kDirsLog.warn(
            "History recovery source {} is corrupt, encrypted or unsupported ({}); leaving it untouched for "
            "manual "
            "recovery",
            source, rank.error());
        return {};
    }
    // The merge below runs even after a restore from the same source and then finds its events
    // present as duplicates. The record's second source finds the database in place and is only
    // merged.
    if (!platform::is_file(database)) HL_TRY(restore(database, source));

    const fs::path backup = unique_sibling_path(database, ".recovery-backup-", migration_stamp());
    HL_TRY_ASSIGN(const auto summary, datastore::recover_history(database, source, backup, label));
    kDirsLog.info("History recovery from {}: {} buckets created, {} events inserted, {} duplicates skipped",
                  source, summary.buckets_created, summary.events_inserted, summary.duplicates_skipped);
    return {};
}

// The datastore turns the mark to 'done' after the import, which must then stay.
sqlite::SqlResult<> mark_legacy_import_pending(const fs::path& database) {
    HL_TRY_ASSIGN(auto connection, sqlite::Connection::open(database, sqlite::Access::ReadWrite));
    // `OR IGNORE` leaves a row that already has this key alone, so a 'done' from an earlier start
    // is not set back to 'pending'.
    return connection.execute_batch(
        "INSERT OR IGNORE INTO key_value(key, value, last_modified) VALUES ('windows_python_recovery', "
        "'pending', 0)");
}

Result<> apply_record(const fs::path& database, const fs::path& record, bool mark_legacy_import) {
    const fs::path folder = database.parent_path();
    HL_TRY_ASSIGN(const RecoverySources sources, read_recovery_sources(record));
    // A record that chose another folder is no failure, only none of this folder's business.
    if (sources.chosen_database != folder) return {};

    // Falls back to the original place when the backup is not there. If the record names no
    // original either, the backup's path stays, and `merge_source` finds no file at it.
    const fs::path roaming = platform::path_exists(sources.roaming_backup)
                                 ? sources.roaming_backup
                                 : sources.roaming_original.value_or(sources.roaming_backup);
    HL_TRY(merge_source(database, sources.local_backup, own_name(record) + ":local"));
    HL_TRY(merge_source(database, roaming, own_name(record) + ":roaming"));

    // Both conditions are needed: the folder must bear the marker of a migration, and this record
    // must not be the one written when the local folder won. If no source could restore a missing
    // database, there is nothing to mark.
    const bool was_migrated =
        record != local_wins_record_path(folder) && platform::is_file(folder / kSelectedMarkerName);
    if (!mark_legacy_import || !was_migrated || !platform::is_file(database)) return {};
    return mark_legacy_import_pending(database).map_error(kSqlText);
}

}  // namespace

Result<> recover_pending_history(const fs::path& database, bool mark_legacy_import) {
    const fs::path folder = database.parent_path();
    HL_TRY_ASSIGN(const auto records, list_recovery_records(folder).map_error(kIoText));
    if (records.empty()) return {};

    // Taken only once there are records, so a start without any never waits for the lock. It is
    // held until the last record has been applied.
    HL_TRY_ASSIGN(const auto lock, acquire_migration_lock(folder).map_error(kIoText));
    // An unreadable database puts off all records and still returns success, so the caller's start
    // goes on. A missing one passes, because `merge_source` can restore it.
    if (platform::is_file(database)) {
        if (const auto rank = probe_history(database); !rank) {
            kDirsLog.warn(
                "Selected history {} is corrupt, encrypted or unsupported ({}); automatic recovery deferred, "
                "originals are untouched",
                database, rank.error());
            return {};
        }
    }
    // The first record that fails ends the loop; merges made before it stay.
    for (const fs::path& record : records) HL_TRY(apply_record(database, record, mark_legacy_import));
    return {};
}

void recover_database_history(const fs::path& database, std::string_view profile) {
    program::or_fatal_stop(recover_pending_history(database, profile == program::kDefaultProfile),
                           "History recovery failed; originals are preserved");
}

bool legacy_import_pending() {
    if (default_dir_migrated()) return true;
    const auto folder = server_data_dir_for(program::kDefaultProfile);
    if (!folder) return false;
    const fs::path database = *folder / database_file_name(program::kDefaultProfile);
    // Asked by a start of every profile; a read would have SQLite throw away the log of an empty file, which
    // only the start of the default profile may refuse.
    if (!datastore::refuse_orphaned_log(database)) return false;
    // Whatever cannot be read from here on counts as not pending. Read-only access also means that
    // the question never creates a missing database.
    auto connection = sqlite::Connection::open(database, sqlite::Access::ReadOnly);
    if (!connection) return false;
    const auto mark = connection->query_value<std::string>(
        "SELECT value FROM key_value WHERE key='windows_python_recovery'");
    return mark && *mark == "pending";
}

}  // namespace hl::server
