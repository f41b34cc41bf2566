/*
 * Repairs stored buckets with SQL on the store's own connection, then has the store read its
 * buckets again, since its cached list does not follow such changes. The hostname repair is a
 * single update. The Android repair takes the legacy ids one by one: where the new id is free the
 * bucket is renamed, otherwise the events of both buckets are read in order of start, overlaps are
 * marked, and the unmarked legacy events change buckets. A merged bucket's row is deleted only
 * once no event is left in it.
 */
#include "hl-datastore/maintenance.h"

#include <set>
#include <vector>

#include "hl-datastore/log_targets.h"

namespace hl::datastore {
namespace {

constexpr std::string_view kLegacyPrefix = "hl-watcher-android-test";
constexpr std::string_view kCurrentPrefix = "hl-watcher-android";

// An event of either bucket. `bucket_row` tells the legacy events, which may move, from those of
// the target, which are only compared against.
struct Row {
    std::int64_t id = 0;
    NanosRange span;
    std::int64_t bucket_row = 0;
    bool overlaps = false;
};

// Marks the rows that share a stretch of time, and an event without length together with those around it.
// Events that only touch do not count. The rows are in the order of their starts.
void mark_overlaps(std::vector<Row>& rows) {
    // Compared by `end` first, so the event that ends soonest is at the front of the set; the row
    // index keeps events with equal ends apart.
    struct Running {
        std::int64_t end;
        std::size_t row;
        std::size_t collisions_before;  // any later one happens while it runs, and so involves it

        auto operator<=>(const Running&) const = default;
    };
    std::set<Running> running;
    std::size_t collisions = 0;
    // Takes out the events that have ended by `instant`, marking those that saw a collision since
    // they went in. The `<=` is what lets touching events pass: 0..10 is gone before 10..20 is
    // compared.
    const auto retire_until = [&](std::int64_t instant) {
        for (; !running.empty() && running.begin()->end <= instant; running.erase(running.begin())) {
            rows[running.begin()->row].overlaps |= running.begin()->collisions_before < collisions;
        }
    };

    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        retire_until(row.span.start);
        // An event without length marks its neighbours directly and leaves the counter alone,
        // because raising it would also mark a running event that starts at the same instant and
        // is only touched. With 0..10 running, 5..5 marks both, while 0..0 marks neither.
        if (row.span.end <= row.span.start) {
            for (const Running& other : running) {
                if (rows[other.row].span.start < row.span.start)
                    row.overlaps = rows[other.row].overlaps = true;
            }
        } else if (!running.empty()) {
            // Whatever still runs began no later than this row and ends after its start, so all of
            // it overlaps. Raising the counter records that for the whole set without walking it.
            row.overlaps = true;
            ++collisions;
        }
        // The counter is stored after the row's own collision, which is already marked. For 0..10,
        // 5..15 and 12..20 the stored values are 0, 1 and 2: the first retires at 12 with the
        // counter at 1, the second at the end with it at 2, so both are marked.
        running.insert({row.span.end, i, collisions});
    }
    // Events still running after the last row get their mark only here.
    retire_until(NanosRange::kLatest);
}

sqlite::SqlResult<std::vector<Row>> read_rows(sqlite::Connection& connection, const Bucket& legacy,
                                              const Bucket& target) {
    // Both buckets are read as one list, so legacy events that overlap each other are found as
    // well. `mark_overlaps` depends on this order of starts.
    HL_TRY_ASSIGN(auto select,
                  connection.prepare("SELECT id, starttime, endtime, bucketrow FROM events "
                                     "WHERE bucketrow IN (?1, ?2) ORDER BY starttime ASC, id ASC"));
    std::vector<Row> rows;
    HL_TRY(select.bind(legacy.bid, target.bid).for_each_row([&] {
        Row& row = rows.emplace_back();
        return select.read_row(row.id, row.span.start, row.span.end, row.bucket_row);
    }));
    return rows;
}

// Gives the number of events that had to stay.
DatastoreResponse<std::int64_t> move_free_events(sqlite::Connection& connection, const Bucket& legacy,
                                                 const Bucket& target) {
    auto rows = read_rows(connection, legacy, target);
    if (!rows)
        return fail(internal_error("Failed to find mergeable events in '{}': {}", legacy.id, rows.error()));
    mark_overlaps(*rows);
    for (const Row& row : *rows) {
        if (row.bucket_row != legacy.bid || row.overlaps) continue;
        const auto moved =
            connection.execute("UPDATE events SET bucketrow = ?1 WHERE id = ?2", target.bid, row.id);
        if (!moved) {
            return fail(internal_error("Failed to merge bucket '{}' into '{}': {}", legacy.id, target.id,
                                       moved.error()));
        }
    }
    return connection
        .query_value<std::int64_t>("SELECT COUNT(*) FROM events WHERE bucketrow = ?1", legacy.bid)
        .map_error(failed_to(fmt::format("count leftover events in '{}'", legacy.id)));
}

// True when the legacy bucket is gone.
DatastoreResponse<bool> merge_bucket(sqlite::Connection& connection, const Bucket& legacy,
                                     const Bucket& target) {
    HL_TRY_ASSIGN(const std::int64_t left, move_free_events(connection, legacy, target));
    if (left > 0) {
        kStoreLog.warn("Partially merged '{}' into '{}'; {} overlapping event(s) remain in the legacy bucket",
                       legacy.id, target.id, left);
        return false;
    }
    // Reached only with a count of zero, so no event still refers to the row that goes.
    HL_TRY(connection.execute("DELETE FROM buckets WHERE id = ?1", legacy.bid)
               .map_error(failed_to(fmt::format("remove merged bucket '{}'", legacy.id))));
    kStoreLog.info("Merged legacy bucket '{}' into '{}'", legacy.id, target.id);
    return true;
}

DatastoreResponse<bool> rename_or_merge(DatastoreInstance& store, const std::string& legacy_id) {
    // Only the prefix changes: "hl-watcher-android-test_phone" becomes "hl-watcher-android_phone".
    // The id must begin with the legacy prefix, which the caller has checked.
    const std::string target_id = fmt::format("{}{}", kCurrentPrefix, legacy_id.substr(kLegacyPrefix.size()));
    if (const auto target = store.get_bucket(target_id)) {
        HL_TRY_ASSIGN(const Bucket* const legacy, store.get_bucket(legacy_id));
        return merge_bucket(store.connection(), *legacy, **target);
    }
    HL_TRY(rename_bucket_row(store.connection(), legacy_id, target_id));
    kStoreLog.info("Renamed legacy bucket '{}' to '{}'", legacy_id, target_id);
    return true;
}

}  // namespace

DatastoreResponse<std::int64_t> migrate_hostname(DatastoreInstance& store, std::string_view hostname) {
    kStoreLog.info("Migrating hostname from 'unknown'/'Unknown' to '{}'", hostname);
    HL_TRY_ASSIGN(
        const std::int64_t changed,
        store.connection()
            .execute("UPDATE buckets SET hostname = ?1 WHERE hostname = 'unknown' OR hostname = 'Unknown'",
                     hostname)
            .map_error(failed_to("migrate hostname")));
    if (changed > 0) {
        kStoreLog.info("Migrated hostname for {} bucket(s)", changed);
        HL_TRY(store.get_stored_buckets());
    } else {
        kStoreLog.info("No buckets with hostname 'unknown'/'Unknown' found; nothing to migrate");
    }
    return changed;
}

DatastoreResponse<std::int64_t> merge_legacy_android_buckets(DatastoreInstance& store) {
    kStoreLog.info("Migrating '{}' bucket names to '{}'", kLegacyPrefix, kCurrentPrefix);
    // The ids are copied out first because the loop below reloads the buckets that this one walks
    // over.
    std::vector<std::string> legacy_ids;
    for (const auto& [id, bucket] : store.cached_buckets()) {
        if (id.starts_with(kLegacyPrefix)) legacy_ids.push_back(id);
    }

    std::int64_t count = 0;
    for (const std::string& id : legacy_ids) {
        const auto is_gone = rename_or_merge(store, id);
        // The next bucket's new id may be the one that has just gone, and its events would go nowhere.
        const auto reloaded = store.get_stored_buckets();
        // Checked only after the reload, so the cache is refreshed even when a merge failed after
        // moving some events. The merge's own error is reported before one from the reload.
        HL_TRY(is_gone);
        HL_TRY(reloaded);
        if (*is_gone) ++count;
    }
    return count;
}

}  // namespace hl::datastore
