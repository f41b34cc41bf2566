/*
 * Copies buckets and events from the older server's SQLite file into the store.
 * `import_legacy_if_new` decides whether to run, `legacy_import` finds and opens the file, and
 * then the buckets are read in full and imported one after another. A bucket that the store lacks
 * is created and filled; for one that it has, the events already present are removed from the
 * batch first. A faulty event row is logged and skipped, while any other error ends the import and
 * is passed up to be logged once. Nothing here begins or rolls back a transaction, so buckets
 * copied before a failure stay in the caller's.
 */
#include "hl-datastore/legacy_import.h"

#include <algorithm>
#include <unordered_set>

#include "hl-base/number.h"
#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-datastore/event_identity.h"
#include "hl-datastore/log_targets.h"
#include "hl-datastore/orphaned_log.h"
#include "hl-platform/file_system.h"
#include "hl-platform/known_folders.h"

namespace hl::datastore {
namespace {

constexpr log::Target kLog{"hl_datastore::legacy_import::import"};

// Logged as the kind with the quoted text in brackets, for example SQLPrepareError("no such table:
// bucketmodel").
struct LegacyImportError {
    std::string_view kind;  // "SQLPrepareError", "SQLMapError" or "Import"
    std::string text;
};

template <class T = void>
using ImportResult = Result<T, LegacyImportError>;

template <class... Args>
LegacyImportError import_error(fmt::format_string<Args...> format, Args&&... args) {
    return {"Import", fmt::format(format, std::forward<Args>(args)...)};
}

// For `map_error`.
auto import_failed_to(std::string_view what, std::string_view bucket_id) {
    // The captured views are copied, not the text behind them, so the callable must be used while
    // both strings live. Here it is consumed in the expression that makes it.
    return [=](const DatastoreError& cause) {
        return import_error("Failed to {} '{}': {}", what, bucket_id, cause);
    };
}

// Runs one query on the legacy file and hands each row to `visit`. An error from `visit` stops the
// loop and comes back as SQLMapError, so a visitor that wants to pass over a row has to return
// success. SQL that cannot be prepared, as when a table is missing, gives SQLPrepareError instead.
template <class... Params>
ImportResult<> for_each_legacy_row(sqlite::Connection& legacy, std::string_view query_name,
                                   std::string_view sql,
                                   FunctionRef<sqlite::SqlResult<>(const sqlite::Statement&)> visit,
                                   const Params&... params) {
    auto rows = legacy.prepare(sql);
    if (!rows) return fail(LegacyImportError{"SQLPrepareError", rows.error().message});
    return rows->bind(params...)
        .for_each_row([&] { return visit(*rows); })
        .map_error([&](const sqlite::Error& error) {
            return LegacyImportError{"SQLMapError", fmt::format("Failed to query {} SQL statement: {}",
                                                                query_name, error.diagnostic())};
        });
}

// Each has its key in the legacy file for a `bid`.
ImportResult<std::vector<Bucket>> get_legacy_buckets(sqlite::Connection& legacy) {
    std::vector<Bucket> buckets;
    const auto read_bucket = [&](const sqlite::Statement& row) -> sqlite::SqlResult<> {
        // The entry is added before it is read. If reading fails, the whole list is given up, so a
        // half-filled bucket does not get out.
        Bucket& bucket = buckets.emplace_back();
        std::optional<std::string> created;
        HL_TRY(row.read_row(bucket.bid.emplace(), bucket.id, bucket._type, bucket.client, bucket.hostname,
                            created));
        // A NULL leaves `created` at its default. A text that cannot be parsed is an error that
        // ends the import, unlike a faulty event row.
        if (!created) return {};
        HL_TRY_ASSIGN(bucket.created, parse_created(*created).map_error(sqlite::Error::unreadable_value));
        return {};
    };
    HL_TRY(for_each_legacy_row(legacy, "get_legacy_buckets",
                               "SELECT key, id, type, client, hostname, created FROM bucketmodel",
                               read_bucket));
    return buckets;
}

// The error is the warning for a row that is left out.
Result<Event> read_legacy_event(const sqlite::Statement& row, std::string_view bucket_id,
                                EventDataPool& pool) {
    std::string timestamp_text;
    double seconds = 0;
    sqlite::Statement::RawText data_text;
    // A NULL in a column that must have a value fails here, for instance in `timestamp`.
    if (const auto columns = row.read_row(timestamp_text, seconds, data_text); !columns) {
        return fail(corrupt_event_text(bucket_id, columns.error().message));
    }
    // The legacy file may have a space between date and time: "1970-01-01 00:00:05+00:00" becomes
    // "1970-01-01T00:00:05+00:00" for the strict parser. A text without an offset is still
    // refused.
    std::ranges::replace(timestamp_text, ' ', 'T');
    const auto timestamp = parse_timestamp_strict(timestamp_text);
    if (!timestamp) return fail("Timestamp string {}: {}", timestamp_text, timestamp.error());
    // A negative duration is accepted, and -1 at second 5 gives an event that ends at 4. A value
    // such as 1e300 does not fit and costs the row.
    const auto duration = duration_from_seconds(seconds);
    if (!duration) {
        return fail("Skipping event with invalid duration {} in bucket {}", format_double_plain(seconds),
                    bucket_id);
    }
    auto data = pool.parse(data_text.bytes);
    if (!data) {
        return fail("Unable to parse JSON data in event from bucket {}\n{}\n{}", bucket_id, data.error(),
                    utf8::lossy(data_text.bytes));
    }
    return Event{.timestamp = *timestamp, .duration = *duration, .data = std::move(*data)};
}

// A faulty row is skipped: the import runs once, so one such row must not cost all the others.
ImportResult<std::vector<Event>> get_legacy_events(sqlite::Connection& legacy, const Bucket& bucket) {
    std::vector<Event> events;
    EventDataPool pool;
    const auto read_event = [&](const sqlite::Statement& row) -> sqlite::SqlResult<> {
        if (auto event = read_legacy_event(row, bucket.id, pool)) {
            events.push_back(std::move(*event));
        } else {
            kLog.warn("{}", event.error());
        }
        return {};
    };
    // `bucket_id` in the legacy events holds the numeric key of the bucket, not its text id, so
    // the query is bound to `bid`.
    HL_TRY(for_each_legacy_row(
        legacy, "get_legacy_events",
        "SELECT timestamp, duration, datastr FROM eventmodel WHERE bucket_id = ?1 ORDER BY timestamp DESC",
        read_event, bucket.bid));
    return events;
}

// Legacy events that equal each other are all kept, as they would be in a new bucket.
DatastoreResponse<> remove_present_events(DatastoreInstance& store, std::string_view bucket_id,
                                          std::vector<Event>& events) {
    // Without events the two bounds below would keep their starting values, with the earliest
    // after the latest.
    if (events.empty()) return {};
    // Both ends count on both sides, since an event with a negative duration ends before it begins.
    Timestamp earliest = Timestamp::max();
    Timestamp latest = Timestamp::min();
    for (const Event& event : events) {
        // An event at 5 with duration -1 and one at 10 with 3ns give the range from 4 to
        // 10.000000003.
        earliest = std::min({earliest, event.timestamp, event_end_time(event)});
        latest = std::max({latest, event.timestamp, event_end_time(event)});
    }
    HL_TRY_ASSIGN(const auto stored, store.get_events(bucket_id, {earliest, latest}, EventReadMode::Raw));
    // Holds the keys of stored events and does not grow during the removal. Two equal legacy
    // events are therefore both kept when the store has none like them, and both removed when it
    // has one.
    std::unordered_set<EventIdentityKey> present;
    for (const Event& event : stored) present.insert(event_identity_key(event));
    std::erase_if(events, [&](const Event& event) { return present.contains(event_identity_key(event)); });
    return {};
}

ImportResult<> merge_events(DatastoreInstance& store, std::string_view bucket_id, std::vector<Event> events) {
    const std::size_t offered = events.size();
    HL_TRY(remove_present_events(store, bucket_id, events)
               .map_error(import_failed_to("fetch existing events for dedup in", bucket_id)));
    // Counted before the events are moved away: of 2 offered with 1 already stored, 1 is missing
    // and 1 is reported as skipped.
    const std::size_t missing = events.size();
    HL_TRY(store.insert_events(bucket_id, std::move(events))
               .map_error(import_failed_to("merge legacy events into bucket", bucket_id)));
    kLog.info("Bucket '{}' already existed; merged {} new event(s), skipped {} already-present event(s)",
              bucket_id, missing, offered - missing);
    return {};
}

ImportResult<> import_bucket(DatastoreInstance& store, const Bucket& bucket, std::vector<Event> events) {
    const auto created = store.create_bucket(bucket);
    // The attempt to create the bucket doubles as the test for its existence. An existing bucket
    // keeps its own metadata, because the merge passes on just its id and the events.
    if (!created && created.error().kind == DatastoreError::Kind::BucketAlreadyExists) {
        return merge_events(store, bucket.id, std::move(events));
    }
    HL_TRY(created.map_error(import_failed_to("create bucket", bucket.id)));
    // The count has to be taken before the next statement moves the events out.
    kLog.info("Imported legacy bucket '{}' ({} events)", bucket.id, events.size());
    HL_TRY(store.insert_events(bucket.id, std::move(events))
               .map_error(import_failed_to("insert events to bucket", bucket.id)));
    return {};
}

ImportResult<std::filesystem::path> default_legacy_path() {
    const auto folder = platform::local_app_data_folder();
    if (!folder) return fail(import_error("Unable to read user data dir"));
    return *folder / "horalog" / "horalog" / "hl-server" / "peewee-sqlite.v2.db";
}

// False when there is no legacy file.
ImportResult<bool> legacy_import(DatastoreInstance& store,
                                 const std::optional<std::filesystem::path>& given_path) {
    HL_TRY_ASSIGN(const std::filesystem::path path, given_path ? *given_path : default_legacy_path());
    kLog.info("Checking for legacy database at {}", path);
    // Comes before the open, which asks for `Access::Create`, so that a missing legacy file ends
    // the import and is not made.
    if (!platform::path_exists(path)) {
        kLog.info("No legacy database found at {}, skipping import", path);
        return false;
    }
    kLog.info("Found legacy database at {}, importing", path);
    // Opened, an empty file would have SQLite throw away the log beside it, and the older server's last
    // writes with it.
    if (auto refused = refuse_orphaned_log(path); !refused) {
        return fail(import_error("Unable to open legacy db file at {}: {}", path, refused.error()));
    }
    auto legacy = sqlite::Connection::open(path, sqlite::Access::Create, std::chrono::milliseconds(0));
    if (!legacy) return fail(import_error("Unable to open legacy db file at {}: {}", path, legacy.error()));

    HL_TRY_ASSIGN(const auto buckets, get_legacy_buckets(*legacy));
    kLog.info("Legacy database has {} bucket(s) to import", buckets.size());
    // The first bucket that fails ends the loop, so the store may hold some buckets and not others
    // until the caller rolls back.
    for (const Bucket& bucket : buckets) {
        HL_TRY_ASSIGN(auto events, get_legacy_events(*legacy, bucket));
        HL_TRY(import_bucket(store, bucket, std::move(events)));
    }
    return true;
}

}  // namespace

LegacyImportOutcome import_legacy_if_new(DatastoreInstance& store,
                                         const std::optional<std::filesystem::path>& legacy_db_path,
                                         bool force) {
    if (!force && !store.is_new_database()) {
        kStoreLog.info(
            "Datastore was already initialized, skipping legacy import (use `hl-server --import-legacy` to "
            "run it "
            "explicitly)");
        return LegacyImportOutcome::Skipped;
    }
    const auto was_found = legacy_import(store, legacy_db_path);
    if (!was_found) {
        kStoreLog.warn("Failed to import legacy database: {}({})", was_found.error().kind,
                       quoted_text(was_found.error().text));
        return LegacyImportOutcome::Failed;
    }
    // A missing file is no failure: the outcome is the same as for an import that was not due.
    if (!*was_found) return LegacyImportOutcome::Skipped;
    kStoreLog.info("Successfully imported legacy database");
    // The bucket cache is read again from the tables after the import. If that fails, the outcome
    // is Failed even though the rows were copied, and the caller rolls them back.
    return store.get_stored_buckets() ? LegacyImportOutcome::Imported : LegacyImportOutcome::Failed;
}

}  // namespace hl::datastore
