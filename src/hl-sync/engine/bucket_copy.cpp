#include "hl-sync/engine/bucket_copy.h"

#include <algorithm>
#include <ranges>
#include <set>
#include <utility>

#include "hl-sync/engine/batch_writer.h"
#include "hl-sync/engine/boundary.h"
#include "hl-sync/engine/engine_log.h"
#include "hl-sync/engine/pager.h"
#include "hl-sync/engine/reconcile.h"

namespace hl::sync {
namespace {

// Rows that cannot be read count toward a limit, and must not make a full bucket look empty.
Result<std::optional<Event>> newest_event(BucketRef bucket, std::int64_t rows) {
    for (std::uint64_t limit = 1;; limit *= 2) {
        HL_TRY_ASSIGN(std::vector<Event> newest, bucket.store.get_events(bucket.id, {.limit = limit}));
        if (!newest.empty()) return std::move(newest.front());
        if (std::cmp_greater_equal(limit, rows)) return std::nullopt;
    }
}

// Of a copy into an empty bucket from `start`, each instant before it where an event reaches past it goes
// first, and whole. Gives the ids of the events that begin at `start` itself, since the store cuts there
// those that began earlier.
Result<std::set<std::int64_t>> copy_instants_before(BucketRef source, Timestamp start, BatchWriter& writer) {
    HL_TRY_ASSIGN(const std::vector<Event> reaching, read_whole(source, start, start));
    std::set<Timestamp> instants;
    std::set<std::int64_t> at_start;
    for (const Event& event : reaching) {
        if (event.timestamp < start && event_end_time(event) > start) instants.insert(event.timestamp);
        if (event.timestamp == start && event.id) at_start.insert(*event.id);
    }
    for (const Timestamp instant : instants) {
        HL_TRY_ASSIGN(std::vector<Event> events, read_whole(source, instant, instant));
        // Oldest first, as the writer wants them.
        for (Event& event : events | std::views::reverse) {
            if (event.timestamp != instant) continue;
            event.id.reset();
            HL_TRY(writer.add(std::move(event)));
        }
    }
    return at_start;
}

Result<> copy_events(BucketRef source, BucketRef destination, std::optional<Timestamp> from, bool into_empty,
                     Boundary& boundary) {
    BatchWriter writer(destination);
    std::optional<std::set<std::int64_t>> at_start;
    if (into_empty && from) {
        HL_TRY_ASSIGN(at_start, copy_instants_before(source, *from, writer));
    }

    HL_TRY(source.store.for_each_page(source.id, from, [&](std::vector<Event> page) -> Result<> {
        for (Event& event : page) {
            // What was cut at the start went with its instant, or stays behind.
            if (at_start && event.timestamp == *from && !(event.id && at_start->contains(*event.id)))
                continue;
            if (std::optional<Event> written = boundary.take(std::move(event))) {
                HL_TRY(writer.add(std::move(*written)));
            }
        }
        return {};
    }));

    if (boundary.duplicates() > 0)
        kSyncLog.info("  - Skipped {} boundary duplicate(s)", boundary.duplicates());
    return writer.finish([&](const Event& event) { return boundary.may_beat(event); });
}

Result<> warn_of_older_history(BucketRef source, BucketRef destination, std::int64_t held) {
    HL_TRY_ASSIGN(const std::int64_t offered, source.store.get_event_count(source.id));
    if (offered <= held) return {};
    kSyncLog.warn(
        "  ! Source bucket '{}' has {} events but destination '{}' has {} after a resume-from-newest pull. "
        "Older "
        "history in the source was not imported. Delete the destination bucket and re-pull to recover.",
        source.id, offered, destination.id, held);
    return {};
}

}  // namespace

Result<BucketReport> sync_bucket(BucketRef source, BucketRef destination, std::optional<Timestamp> start) {
    HL_TRY_ASSIGN(const std::int64_t before, destination.store.get_event_count(destination.id));
    kSyncLog.info(" ⟳  Syncing bucket '{}'", destination.id);

    HL_TRY_ASSIGN(const std::optional<Event> newest, newest_event(destination, before));
    const std::optional<Timestamp> resume_point = newest ? event_end_time(*newest) : start;
    if (resume_point) {
        kSyncLog.info("   + Resuming at {}", format_timestamp_json(*resume_point));
    } else {
        kSyncLog.info("   + Starting from beginning");
    }

    Boundary boundary;
    std::int64_t deleted = 0;
    if (newest) {
        HL_TRY_ASSIGN(const Reconciled reconciled, reconcile_boundary(source, destination, *newest));
        HL_TRY_ASSIGN(boundary, Boundary::load(destination, *newest, reconciled.held));
        deleted = reconciled.deleted;
    }
    // From the newest start, so that what begins after it comes whole.
    const std::optional<Timestamp> from = newest ? newest->timestamp : resume_point;
    HL_TRY(copy_events(source, destination, from, !newest, boundary));

    // What the reconcile deleted was meant to go; anything more was taken by another writer meanwhile.
    HL_TRY_ASSIGN(const std::int64_t after, destination.store.get_event_count(destination.id));
    if (after + deleted < before) {
        return fail("Event count of bucket '{}' shrank during sync ({} -> {})", destination.id, before,
                    after);
    }
    if (after > before) {
        kSyncLog.info("  = Synced {} new events", after - before);
    } else {
        kSyncLog.info("  ✓ Already up to date!");
        if (resume_point) HL_TRY(warn_of_older_history(source, destination, after));
    }
    return BucketReport{std::string(destination.id), std::max<std::int64_t>(after - before, 0), resume_point};
}

}  // namespace hl::sync
