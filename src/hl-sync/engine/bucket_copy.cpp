#include "hl-sync/engine/bucket_copy.h"

#include <algorithm>
#include <set>
#include <utility>

#include "hl-sync/engine/batch_writer.h"
#include "hl-sync/engine/boundary.h"
#include "hl-sync/engine/engine_log.h"
#include "hl-sync/engine/older_history.h"
#include "hl-sync/engine/pager.h"
#include "hl-sync/engine/reconcile.h"
#include "hl-sync/engine/whole_events.h"
#include "hl-sync/report/report_text.h"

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

// Hands the writer, whole and first, each instant after `after` and before `start` where an event reaches
// past `start`, as `sync_bucket` asks of a copy with `start`.
Result<> copy_instants_before(BucketRef source, Timestamp start, std::optional<Timestamp> after,
                              BatchWriter& writer) {
    WholeEvents events(source);
    HL_TRY_ASSIGN(const std::vector<Event> reaching, events.overlapping(start, start, start));
    std::set<Timestamp> instants;
    for (const Event& event : reaching) {
        if (event.timestamp < start && event_end_time(event) > start && (!after || event.timestamp > *after))
            instants.insert(event.timestamp);
    }
    for (const Timestamp instant : instants) {
        HL_TRY_ASSIGN(std::vector<Event> at_instant, events.at(instant));
        for (Event& event : at_instant) {
            event.id.reset();
            HL_TRY(writer.add(std::move(event)));
        }
    }
    return {};
}

Result<> copy_events(BucketRef source, BucketRef destination, std::optional<Timestamp> from,
                     Boundary& boundary, BatchWriter& writer) {
    HL_TRY(source.store.for_each_page(source.id, from, [&](std::vector<Event> page) -> Result<> {
        for (Event& event : page) {
            if (std::optional<Event> written = boundary.take(std::move(event))) {
                HL_TRY(writer.add(std::move(*written)));
            }
        }
        return {};
    }));

    // The destination would join the heartbeat to its last event as its privacy rules leave the two, and
    // where it cannot tell its rules, nothing rules out a join.
    return writer.finish([&](const Event& event) -> Result<bool> {
        HL_TRY_ASSIGN(const AccessMethod::StoredForms stored,
                      destination.store.as_stored(destination.id, std::span(&event, 1)));
        if (!stored || !stored->at(0)) return false;
        return boundary.may_beat(*stored->at(0));
    });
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

    Reconciled reconciled;
    BatchWriter writer(destination);
    if (newest) {
        HL_TRY_ASSIGN(reconciled, reconcile_boundary(source, destination, *newest, start));
        if (reconciled.duplicates > 0)
            kSyncLog.info("  - Skipped {} boundary duplicate(s)", reconciled.duplicates);
    }
    // From the newest start, so that what begins after it comes whole; and not before `start`, which counts
    // for every pass, so that one that stopped is completed only to what it allows.
    std::optional<Timestamp> from = newest ? std::optional(newest->timestamp) : std::nullopt;
    if (start && (!from || *from < *start)) {
        HL_TRY(copy_instants_before(source, *start, from, writer));
        from = start;
    }
    Boundary boundary = newest ? Boundary(destination, *newest) : Boundary();
    HL_TRY(copy_events(source, destination, from, boundary, writer));

    // What the reconcile deleted was meant to go; anything more was taken by another writer meanwhile.
    HL_TRY_ASSIGN(const std::int64_t after, destination.store.get_event_count(destination.id));
    if (after + reconciled.deleted < before) {
        return fail("Event count of bucket '{}' shrank during sync ({} -> {})", destination.id, before,
                    after);
    }
    // What the reconcile deleted without writing another in its place was removed; the rest of what the
    // count gained, and of what those removals took from it, is new.
    const std::int64_t removed = reconciled.deleted - reconciled.replaced;
    BucketReport report{.bucket_id = std::string(destination.id),
                        .events_new = std::max<std::int64_t>(after - before + removed, 0),
                        .resumed_at = resume_point,
                        .events_replaced = reconciled.replaced,
                        .events_removed = removed};
    if (report.events_new > 0 || report.events_replaced > 0 || report.events_removed > 0) {
        kSyncLog.info("  = Synced {} new events{}", report.events_new,
                      describe_edits({report.events_replaced, report.events_removed}));
    } else {
        kSyncLog.info("  ✓ Already up to date!");
    }
    if (report.events_new == 0 && resume_point)
        HL_TRY(warn_of_older_history(source, destination, after, start));
    return report;
}

}  // namespace hl::sync
