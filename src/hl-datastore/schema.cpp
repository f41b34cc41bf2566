/*
 * Finds out which version a database file is at and runs the upgrades above it, one transaction
 * apiece, before its buckets are loaded. migrate_schema leads: find_version takes the stored
 * number, or infers one from the tables where that is 0, and apply then runs an upgrade's
 * statements and stores its number with them. With migration disabled the version is checked
 * against the readable range instead, and nothing is written here. The list in upgrades() must
 * stay in ascending order, as it is walked once from the front.
 */
#include "hl-datastore/schema.h"

#include <algorithm>
#include <vector>

#include "hl-datastore/log_targets.h"

namespace hl::datastore {
namespace {

// Versions 5 and 6 change indexes alone, so a version 4 file already has the tables and columns of
// the newest.
constexpr std::int32_t kOldestReadableVersion = 4;
// Has to match the last entry of upgrades(), since migrate_schema reports this number after
// running them.
constexpr std::int32_t kNewestVersion = 6;

constexpr std::string_view kVersionFailure = "Failed to update database version!";

// What takes a database to `version` from the one before.
struct Upgrade {
    // One call of execute_batch, which may hold several statements: version 5 puts four in one
    // text.
    struct Change {
        const char* sql;
        std::string_view failure;  // when empty, the upgrade's
    };

    std::int32_t version;
    std::string_view announcement;
    // Run in this order. Version 3 relies on it: the old column must give up the name `data`
    // before the new one can take it.
    std::vector<Change> changes;
    // Also reported when the transaction cannot begin or commit, or the version cannot be written.
    std::string_view failure = kVersionFailure;
};

// SQLite keeps the text of a CREATE in the file, so its layout stays as in the files that exist.
std::vector<Upgrade> upgrades() {
    // IF NOT EXISTS lets version 1 run over a file that has just one of its two tables, which
    // infer_schema_version dates as 0.
    return {
        {.version = 1,
         .changes = {{R"(
        CREATE TABLE IF NOT EXISTS buckets (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            name TEXT UNIQUE NOT NULL,
            type TEXT NOT NULL,
            client TEXT NOT NULL,
            hostname TEXT NOT NULL,
            created TEXT NOT NULL
        ))",
                      "Failed to create buckets table"},
                     {"CREATE INDEX IF NOT EXISTS bucket_id_index ON buckets(id)",
                      "Failed to create buckets index"},
                     {R"(
        CREATE TABLE IF NOT EXISTS events (
            id INTEGER PRIMARY KEY AUTOINCREMENT,
            bucketrow INTEGER NOT NULL,
            starttime INTEGER NOT NULL,
            endtime INTEGER NOT NULL,
            data TEXT NOT NULL,
            FOREIGN KEY (bucketrow) REFERENCES buckets(id)
        ))",
                      "Failed to create events table"},
                     {"CREATE INDEX IF NOT EXISTS events_bucketrow_index ON events(bucketrow)",
                      "Failed to create events_bucketrow index"},
                     {"CREATE INDEX IF NOT EXISTS events_starttime_index ON events(starttime)",
                      "Failed to create events_starttime index"},
                     {"CREATE INDEX IF NOT EXISTS events_endtime_index ON events(endtime)",
                      "Failed to create events_endtime index"}}},
        {.version = 2,
         .announcement = "Upgrading database to v2, adding data field to buckets",
         .changes = {{"ALTER TABLE buckets ADD COLUMN data TEXT DEFAULT '{}';",
                      "Failed to upgrade database when adding data field to buckets"}}},
        {.version = 3,
         .announcement = "Upgrading database to v3, replacing the broken data field for buckets",
         .changes = {{"ALTER TABLE buckets RENAME COLUMN data TO data_deprecated;", "Unexpected error"},
                     {"ALTER TABLE buckets ADD COLUMN data TEXT NOT NULL DEFAULT '{}';",
                      "Failed to upgrade database when adding new data field to buckets"}}},
        {.version = 4,
         .announcement = "Upgrading database to v4, adding table for key-value storage",
         .changes = {{R"(CREATE TABLE IF NOT EXISTS key_value (
        key TEXT PRIMARY KEY,
        value TEXT,
        last_modified NUMBER NOT NULL
    );)",
                      "Failed to upgrade db and add key-value storage table"}}},
        {.version = 5,
         .announcement =
             "Upgrading database to v5, replacing single-column events indexes with a composite index",
         .changes = {{R"(
        DROP INDEX IF EXISTS events_bucketrow_index;
        DROP INDEX IF EXISTS events_starttime_index;
        DROP INDEX IF EXISTS events_endtime_index;
        CREATE INDEX IF NOT EXISTS events_bucketrow_starttime_endtime_index
            ON events(bucketrow, starttime DESC, endtime);)"}},
         .failure = "Failed to run v5 migration transaction"},
        {.version = 6,
         .changes = {{R"(
         CREATE INDEX IF NOT EXISTS events_bucketrow_endtime_starttime_index
             ON events(bucketrow, endtime, starttime DESC);)"}},
         .failure = "Failed to run v6 migration transaction"},
    };
}

// The handler keeps a view of `text`, so the text must outlive it, as the literals used here do.
// The closure type is the same for any text, which lets apply pick between two handlers in a
// conditional expression.
auto failed_with(std::string_view text) {
    return [text](const sqlite::Error& error) { return internal_error("{}: {}", text, error); };
}

sqlite::SqlResult<> write_user_version(sqlite::Connection& connection, std::int32_t version) {
    return connection.execute_batch(fmt::format("PRAGMA user_version = {}", version));
}

// An ALTER TABLE cannot be repeated, so the changes must never be on the disk without their version.
DatastoreResponse<> apply(sqlite::Connection& connection, const Upgrade& upgrade) {
    if (!upgrade.announcement.empty()) kStoreLog.info("{}", upgrade.announcement);
    const auto failed = failed_with(upgrade.failure);
    // The write lock is taken at BEGIN, so a lock held by another connection is met before any
    // change has run.
    HL_TRY_ASSIGN(
        auto transaction,
        sqlite::Transaction::begin(connection, sqlite::Transaction::Kind::Exclusive).map_error(failed));
    for (const auto& [sql, failure] : upgrade.changes) {
        // Returning early destroys `transaction`, which rolls back the changes before this one.
        HL_TRY(connection.execute_batch(sql).map_error(failure.empty() ? failed : failed_with(failure)));
    }
    HL_TRY(write_user_version(connection, upgrade.version).map_error(failed));
    return transaction.commit().map_error(failed);
}

DatastoreResponse<std::int32_t> find_version(sqlite::Connection& connection, Migration migration) {
    const auto stored = read_user_version(connection);
    if (!stored) return fail(internal_error("{}", stored.error()));
    // A file whose version was never set reads as 0, be it new or restored. Negative numbers are
    // passed on as they are.
    if (*stored != 0) return *stored;

    const std::int32_t inferred = infer_schema_version(connection);
    // Stored ahead of the upgrades, since a file inferred as 6 gets none that would store its
    // number, and would be inferred anew at the next opening.
    if (inferred != 0 && migration == Migration::Allowed) {
        kStoreLog.warn(
            "Database has user_version 0 but a populated schema (restored from a dump?), treating it as v{}",
            inferred);
        HL_TRY(write_user_version(connection, inferred).map_error(failed_with(kVersionFailure)));
    }
    return inferred;
}

DatastoreResponse<> check_readable(std::int32_t version) {
    // Comes first because is_readable_version refuses negative numbers too, and they would then
    // get the other kind of error.
    if (version < 0) {
        return fail(DatastoreError{DatastoreError::Kind::Uninitialized,
                                   "Tried to open an uninitialized datastore with migration disabled"});
    }
    if (!is_readable_version(version)) {
        return fail(DatastoreError{
            DatastoreError::Kind::OldDbVersion,
            "Tried to open an database with an incompatible database version!\n                " +
                describe_version_mismatch(version)});
    }
    return {};
}

}  // namespace

DatastoreResponse<DatastoreInstance> migrate_schema(sqlite::Connection& connection, Migration migration) {
    HL_TRY_ASSIGN(const std::int32_t found, find_version(connection, migration));
    // Leaves before the loop, so an inferred version serves this opening and stays out of the
    // file.
    if (migration == Migration::NotAllowed) {
        HL_TRY(check_readable(found));
        return DatastoreInstance::load(connection, found, false);
    }
    // `found` need not follow the loop, as the versions ascend. From 3 the entries 4, 5 and 6 run;
    // if 5 fails, the file stays at 4 and the next opening resumes there.
    for (const Upgrade& upgrade : upgrades()) {
        if (upgrade.version > found) HL_TRY(apply(connection, upgrade));
    }
    // A file from a newer program keeps its number: 7 gives max(7, 6) = 7, while an upgraded 3
    // gives 6.
    return DatastoreInstance::load(connection, std::max(found, kNewestVersion), found <= 0);
}

sqlite::SqlResult<std::int32_t> read_user_version(sqlite::Connection& connection) {
    HL_TRY_ASSIGN(const auto version, connection.query_value<std::int64_t>("PRAGMA user_version"));
    return static_cast<std::int32_t>(version);  // the field has 32 bits
}

std::int32_t infer_schema_version(sqlite::Connection& connection) {
    const auto has = [&](std::string_view kind, std::string_view name) {
        return connection.query_row("SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2", kind, name)
            .has_value();
    };
    const auto has_bucket_column = [&](std::string_view name) {
        return connection.query_row("SELECT 1 FROM pragma_table_info('buckets') WHERE name = ?1", name)
            .has_value();
    };
    if (!has("table", "buckets") || !has("table", "events")) return 0;
    // The rename in version 3 brought `data_deprecated`. Without that column, `data` tells version
    // 2 from 1.
    if (!has_bucket_column("data_deprecated")) return has_bucket_column("data") ? 2 : 1;
    if (!has("table", "key_value")) return 3;
    // The newest index is looked for first: a version 6 file has both, and the other order would
    // date it as 5.
    if (has("index", "events_bucketrow_endtime_starttime_index")) return 6;
    if (has("index", "events_bucketrow_starttime_endtime_index")) return 5;
    return 4;
}

bool is_readable_version(std::int32_t version) {
    return version >= kOldestReadableVersion && version <= kNewestVersion;
}

std::string describe_version_mismatch(std::int32_t version) {
    return fmt::format("Database has version {} while the supported versions are {}..={}", version,
                       kOldestReadableVersion, kNewestVersion);
}

}  // namespace hl::datastore
