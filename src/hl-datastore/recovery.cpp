/*
 * Merges the events of a source database into a target and records that in the target's
 * `key_value` table. `recover_history` looks for the record, backs the target up and upgrades a
 * scratch copy of the source; `merge_once` then upgrades the target and adds buckets, events and
 * record in a single transaction. Because the record is committed together with the rows, a merge
 * that fails or is given up can be tried again under the same key.
 */
#include "hl-datastore/recovery.h"

#include <unordered_set>

#include "hl-base/log.h"
#include "hl-datastore/event_identity.h"
#include "hl-datastore/integrity.h"
#include "hl-datastore/schema.h"
#include "hl-platform/file_system.h"

namespace hl::datastore {
namespace {

using sqlite::Access;
using sqlite::Connection;
using sqlite::Transaction;

constexpr log::Target kLog{"hl_datastore::recovery"};
constexpr std::chrono::seconds kBusyTimeout{30};

// For `map_error`.
constexpr auto kRecoveryFailed = []<class Cause>(const Cause& cause) {
    if constexpr (std::is_same_v<Cause, sqlite::Error>) {
        return fmt::format("Database recovery failed: {}", cause.diagnostic());
    } else {
        return fmt::format("Database recovery failed: {}", cause);
    }
};

// The first call comes before the target is migrated, when it may have no `key_value` table yet;
// querying it blindly would turn that into an error. Any value under the key counts.
sqlite::SqlResult<bool> has_marker(Connection& target, std::string_view key) {
    HL_TRY_ASSIGN(const auto has_table,
                  target.query_value<std::int64_t>(
                      "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type='table' AND name='key_value')"));
    if (has_table == 0) return false;
    HL_TRY_ASSIGN(const auto value,
                  target.query_optional<std::string>("SELECT value FROM key_value WHERE key=?1", key));
    return value.has_value();
}

// An older source has to be migrated before it can be read, and that must not touch the file itself.
sqlite::SqlResult<Connection> private_copy_of(const std::filesystem::path& path) {
    HL_TRY_ASSIGN(auto source, Connection::open(path, Access::ReadOnly, kBusyTimeout));
    HL_TRY_ASSIGN(auto scratch, Connection::open("", Access::Create));
    HL_TRY(source.copy_into(scratch));
    return scratch;
}

DatastoreResponse<> merge_bucket(DatastoreInstance& target, DatastoreInstance& source, const Bucket& bucket,
                                 RecoverySummary& summary) {
    // A bucket that the target already has keeps its own description; only its events are added
    // to.
    if (!target.get_bucket(bucket.id)) {
        HL_TRY(target.create_bucket(bucket));
        ++summary.buckets_created;
    }
    HL_TRY_ASSIGN(const auto stored, target.get_events(bucket.id, {}, EventReadMode::Raw));
    std::unordered_set<EventIdentityKey> present;
    for (const Event& event : stored) present.insert(event_identity_key(event));

    // Read strictly, so that unreadable content ends the merge with `CorruptEvent`.
    HL_TRY_ASSIGN(auto offered, source.get_events(bucket.id, {}, EventReadMode::Strict));
    std::vector<Event> missing;
    for (Event& event : offered) {
        // The id numbers a row of the source. Without it the event gets a new one in the target.
        event.id.reset();
        // The set also takes in what is about to be added, so an event that the source holds twice
        // is inserted once and counted once as a duplicate.
        if (present.insert(event_identity_key(event)).second) missing.push_back(std::move(event));
    }
    // Counted before `missing` is moved away. `offered` keeps its size although events were moved
    // out of it: of 3 offered and 2 missing, 1 was a duplicate.
    summary.events_inserted += missing.size();
    summary.duplicates_skipped += offered.size() - missing.size();
    HL_TRY(target.insert_events(bucket.id, std::move(missing)));
    return {};
}

DatastoreResponse<RecoverySummary> merge_buckets(Connection& target_connection, DatastoreInstance& source) {
    // `merge_once` has upgraded the schema before its transaction began, so nothing may be left to
    // migrate here.
    HL_TRY_ASSIGN(auto target, migrate_schema(target_connection, Migration::NotAllowed));
    RecoverySummary summary;
    for (const auto& [id, bucket] : source.cached_buckets())
        HL_TRY(merge_bucket(target, source, bucket, summary));
    return summary;
}

Result<RecoverySummary> merge_once(Connection& target, DatastoreInstance& source,
                                   const std::filesystem::path& source_path, std::string_view marker) {
    HL_TRY(migrate_schema(target, Migration::Allowed).map_error(kRecoveryFailed));
    // Takes the write lock at once, so that no other process can write between the check of the
    // marker and the commit.
    HL_TRY_ASSIGN(auto transaction,
                  Transaction::begin(target, Transaction::Kind::Immediate).map_error(kRecoveryFailed));
    // Another process may have merged the source while this one made its backup.
    HL_TRY_ASSIGN(const bool is_merged, has_marker(target, marker).map_error(kRecoveryFailed));
    if (is_merged) return {};

    const auto summary = merge_buckets(target, source);
    if (!summary) {
        // Only unreadable content is passed over with a zero summary; other errors, such as a
        // failed read, are reported. Buckets merged before this point are undone, as the
        // transaction is not committed.
        if (summary.error().kind != DatastoreError::Kind::CorruptEvent)
            return fail(kRecoveryFailed(summary.error()));
        kLog.warn(
            "History recovery source {} has unreadable event content ({}); leaving it untouched for manual "
            "recovery",
            platform::path_quoted(source_path), summary.error());
        return {};
    }
    HL_TRY(target
               .execute("INSERT INTO key_value(key, value, last_modified) VALUES (?1, 'done', ?2)", marker,
                        Timestamp::now().unix_seconds())
               .map_error(kRecoveryFailed));
    HL_TRY(transaction.commit().map_error(kRecoveryFailed));
    return *summary;
}

// Gives the verdict on the copy.
sqlite::SqlResult<std::string> copy_and_check(Connection& source, const std::filesystem::path& path) {
    // This connection closes on return, so the caller flushes the file after SQLite has finished
    // with it.
    HL_TRY_ASSIGN(auto destination, Connection::open(path, Access::Create));
    HL_TRY(source.copy_into(destination));
    return quick_check_verdict(destination);
}

}  // namespace

Result<RecoverySummary> recover_history(const std::filesystem::path& target_path,
                                        const std::filesystem::path& source_path,
                                        const std::filesystem::path& backup_path,
                                        std::string_view source_key) {
    HL_TRY_ASSIGN(auto target,
                  Connection::open(target_path, Access::ReadWrite, kBusyTimeout).map_error(kRecoveryFailed));
    const std::string marker = fmt::format("windows_recovery:{}", source_key);
    HL_TRY_ASSIGN(const bool is_merged, has_marker(target, marker).map_error(kRecoveryFailed));
    // Checked before the backup, so that a repeated run leaves no further file behind.
    // `merge_once` asks again under the lock.
    if (is_merged) return {};
    // Has to precede `merge_once`, which upgrades the target: the backup holds the schema as it
    // was.
    HL_TRY(backup_database(target, backup_path));

    HL_TRY_ASSIGN(auto scratch, private_copy_of(source_path).map_error(kRecoveryFailed));
    auto source = migrate_schema(scratch, Migration::Allowed);
    if (!source) {
        kLog.warn(
            "History recovery source {} is uninspectable ({}); leaving it untouched for manual recovery",
            platform::path_quoted(source_path), source.error());
        return {};
    }
    return merge_once(target, *source, source_path, marker);
}

Result<> backup_database(Connection& source, const std::filesystem::path& destination_path) {
    // Claims the name: this fails if the file exists, so a backup never overwrites anything.
    // SQLite then takes the empty file for a new database.
    HL_TRY(platform::File::open(destination_path, platform::OpenMode::CreateNew).map_error(kRecoveryFailed));
    HL_TRY_ASSIGN(const std::string verdict,
                  copy_and_check(source, destination_path).map_error(kRecoveryFailed));
    // `quick_check` answers "ok" when it finds nothing wrong. Otherwise the copy stays on the
    // disk.
    if (verdict != "ok") return fail("Backup quick_check failed: {}", verdict);
    return platform::sync_file(destination_path).map_error(kRecoveryFailed);
}

}  // namespace hl::datastore
