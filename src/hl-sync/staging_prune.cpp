/*
 * Finds and deletes re-exported buckets, those whose names carry the synced-from marker, in a
 * staging database below the sync folder, then shrinks the file. inspect_staging_db makes the list
 * without writing, and prune_staging_db takes that list and checks it and the path again before it
 * deletes. Deletion and shrinking are separate steps joined by a marker row in the database, so a
 * run that stops between them can be completed by a later one.
 */
#include "hl-sync/staging_prune.h"

#include <algorithm>

#include "hl-base/text.h"
#include "hl-datastore/sqlite.h"
#include "hl-platform/file_system.h"
#include "hl-sync/engine/bucket_names.h"
#include "hl-sync/folder/paths.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;
namespace sqlite = datastore::sqlite;
using sqlite::SqlResult;

// Stands in `key_value` from the commit of a deletion until the file has been shrunk.
constexpr std::string_view kVacuumPendingKey = "hl-sync.clean-legacy.vacuum-pending";

// The daemon may be in the middle of a push.
constexpr std::chrono::seconds kPruneBusyTimeout{30};

// Puts the path in front of an error, whatever its type, since an SQLite message alone does not
// tell which database it is about.
template <class T, class E>
Result<T> blaming(const fs::path& path, Result<T, E> result) {
    return std::move(result).map_error([&](const E& error) { return fmt::format("{}: {}", path, error); });
}

// Both paths must exist, as they are resolved to their real locations. The sync folder may itself
// be a link, but nothing below it may lead elsewhere.
Result<> check_staging_path(const fs::path& sync_dir, const fs::path& path) {
    const std::optional<fs::path> below = path_below(sync_dir, path);
    if (!below) return fail("{} is outside the sync dir {}", path, sync_dir);
    HL_TRY_ASSIGN(const fs::path real_dir, blaming(sync_dir, platform::canonical_path(sync_dir)));
    HL_TRY_ASSIGN(const fs::path real_path, blaming(path, platform::canonical_path(path)));
    // If D:\sync leads to E:\data, then D:\sync\pc\a.db has to resolve to E:\data\pc\a.db. Any
    // other result means that a link lies below the sync folder.
    if (real_path == real_dir / *below) return {};
    return fail("{} resolves to {} through a symlink; refusing to modify it", path, real_path);
}

SqlResult<bool> is_vacuum_pending(sqlite::Connection& db) {
    const auto marker =
        db.query_optional<std::int64_t>("SELECT 1 FROM key_value WHERE key = ?1", kVacuumPendingKey);
    // The Result says whether the query ran, and the optional inside it whether the row exists.
    if (marker) return marker->has_value();
    // A database without a `key_value` table cannot hold the marker, so this one error means "not
    // pending". Others, such as a busy database, are passed on.
    if (contains(marker.error().message, "no such table")) return false;
    return fail(marker.error());
}

SqlResult<> read_free_space(OwnStagingDb& staging) {
    HL_TRY_ASSIGN(auto db, sqlite::Connection::open(staging.path, sqlite::Access::ReadOnly));
    HL_TRY_ASSIGN(staging.vacuum_pending, is_vacuum_pending(db));
    // A file's header has 32 bits for the one and 16 for the other.
    HL_TRY_ASSIGN(const auto pages, db.query_value<std::int64_t>("PRAGMA freelist_count"));
    HL_TRY_ASSIGN(const auto page_size, db.query_value<std::int64_t>("PRAGMA page_size"));
    // Ten free pages of 4096 bytes give 40960. The lower bound of 0 keeps a negative product from
    // turning into a huge unsigned number.
    staging.reclaimable_bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(pages * page_size, 0));
    return {};
}

SqlResult<> delete_buckets(sqlite::Connection& db, std::span<const DbBucketRow> buckets,
                           PruneOutcome& outcome) {
    // SQLite does not wait for the write lock on behalf of a transaction that has read already: a push that
    // held the lock for a moment would fail the prune at once. Taken first, the lock is waited for.
    HL_TRY_ASSIGN(auto transaction, sqlite::Transaction::begin(db, sqlite::Transaction::Kind::Immediate));
    for (const DbBucketRow& bucket : buckets) {
        HL_TRY_ASSIGN(const auto row,
                      db.query_optional<std::int64_t>("SELECT id FROM buckets WHERE name = ?1", bucket.name));
        // The list was made earlier, so a bucket may be gone by now. It is skipped and not
        // counted.
        if (!row) continue;
        // Events refer to their bucket by row id, so they go first and are never left pointing at
        // a deleted row.
        HL_TRY_ASSIGN(const std::int64_t events, db.execute("DELETE FROM events WHERE bucketrow = ?1", *row));
        HL_TRY(db.execute("DELETE FROM buckets WHERE id = ?1", *row));
        outcome.events_deleted += events;
        ++outcome.buckets_deleted;
    }
    // Written in the same transaction as the deletions, so they are committed together or not at
    // all. When nothing was deleted, a marker from an earlier run stays as it was.
    if (outcome.buckets_deleted > 0) {
        HL_TRY(db.execute("INSERT OR REPLACE INTO key_value(key, value, last_modified) VALUES (?1, '1', ?2)",
                          kVacuumPendingKey, Timestamp::now().unix_seconds()));
    }
    return transaction.commit();
}

Result<> delete_and_shrink(const OwnStagingDb& staging, PruneOutcome& outcome) {
    const fs::path& path = staging.path;
    HL_TRY_ASSIGN(
        auto db, blaming(path, sqlite::Connection::open(path, sqlite::Access::ReadWrite, kPruneBusyTimeout)));
    HL_TRY(blaming(path, delete_buckets(db, staging.re_exported, outcome)));

    // Asks the database, not the outcome: after an earlier run whose VACUUM failed, this one
    // shrinks the file even if it deletes nothing itself.
    HL_TRY_ASSIGN(const bool pending, blaming(path, is_vacuum_pending(db)));
    if (!pending) return {};
    // SQLite refuses VACUUM inside a transaction, so it has to follow the commit in
    // delete_buckets.
    if (const auto shrunk = db.execute_batch("VACUUM"); !shrunk) {
        return fail(
            "{}: VACUUM failed ({}); deleted buckets stay deleted but the file will not shrink until it runs "
            "— "
            "re-run --clean-legacy (stop hl-sync first if it is busy)",
            path, shrunk.error());
    }
    // Cleared only once VACUUM has succeeded. Should this statement fail, the marker remains and
    // the next run merely shrinks the file again.
    HL_TRY(blaming(path, db.execute("DELETE FROM key_value WHERE key = ?1", kVacuumPendingKey)));
    return {};
}

}  // namespace

Result<OwnStagingDb> inspect_staging_db(const fs::path& sync_dir, const fs::path& path) {
    HL_TRY(check_staging_path(sync_dir, path));
    HL_TRY_ASSIGN(DbSummary summary, list_db_buckets(path));
    // Drops the first-hand buckets, so that what is left is exactly what prune_staging_db agrees
    // to delete.
    std::erase_if(summary.buckets,
                  [](const DbBucketRow& bucket) { return !has_synced_from_marker(bucket.name); });

    OwnStagingDb staging{
        .path = path, .re_exported = std::move(summary.buckets), .size = size_of(path).value_or(0)};
    HL_TRY(blaming(path, read_free_space(staging)));
    return staging;
}

Result<PruneOutcome> prune_staging_db(const fs::path& sync_dir, const OwnStagingDb& db) {
    // The list comes from the caller, so it is checked in full before the database is opened: a
    // single first-hand name refuses the whole request and nothing is deleted.
    const auto first_hand =
        std::ranges::find_if_not(db.re_exported, has_synced_from_marker, &DbBucketRow::name);
    if (first_hand != db.re_exported.end())
        return fail("refusing to prune first-hand bucket '{}'", first_hand->name);
    // Checked again because the path may have changed since the inspection.
    HL_TRY(check_staging_path(sync_dir, db.path));

    // A size that cannot be read is reported as 0 and does not stop the prune.
    PruneOutcome outcome{.size_before = size_of(db.path).value_or(0)};
    HL_TRY(delete_and_shrink(db, outcome));
    outcome.size_after = size_of(db.path).value_or(0);
    return outcome;
}

}  // namespace hl::sync
