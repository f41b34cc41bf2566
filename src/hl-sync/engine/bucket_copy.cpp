#include "hl-sync/engine/bucket_copy.h"

#include <utility>

#include "hl-sync/engine/batch_writer.h"
#include "hl-sync/engine/boundary.h"
#include "hl-sync/engine/engine_log.h"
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

Result<> copy_events(BucketRef source, BucketRef destination, std::optional<Timestamp> from,
                     std::optional<Timestamp> resume_point, Boundary& boundary) {
    BatchWriter writer(destination);
    // A tail is read where its event begins, and belongs where the resume point falls among the new events.
    std::vector<Event> tails;
    const auto write_tails = [&]() -> Result<> {
        for (Event& tail : std::exchange(tails, {})) HL_TRY(writer.add(std::move(tail)));
        return {};
    };

    HL_TRY(source.store.for_each_page(source.id, from, [&](std::vector<Event> page) -> Result<> {
        for (Event& event : page) {
            const Timestamp read_at = event.timestamp;
            std::optional<Event> written = boundary.take(std::move(event));
            if (!written) continue;
            if (written->timestamp > read_at) {
                tails.push_back(std::move(*written));
                continue;
            }
            if (!tails.empty() && written->timestamp >= *resume_point) HL_TRY(write_tails());
            HL_TRY(writer.add(std::move(*written)));
        }
        return {};
    }));
    HL_TRY(write_tails());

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
    if (newest) {
        HL_TRY_ASSIGN(const std::vector<Event> reconciled, reconcile_boundary(source, destination, *newest));
        HL_TRY_ASSIGN(boundary, Boundary::load(destination, *newest, reconciled));
    }
    // From the newest start, so that what begins after it comes whole.
    const std::optional<Timestamp> from = newest ? newest->timestamp : resume_point;
    HL_TRY(copy_events(source, destination, from, resume_point, boundary));

    HL_TRY_ASSIGN(const std::int64_t after, destination.store.get_event_count(destination.id));
    if (after < before) {
        return fail("Event count of bucket '{}' shrank during sync ({} -> {})", destination.id, before,
                    after);
    }
    if (after > before) {
        kSyncLog.info("  = Synced {} new events", after - before);
    } else {
        kSyncLog.info("  ✓ Already up to date!");
        if (resume_point) HL_TRY(warn_of_older_history(source, destination, after));
    }
    return BucketReport{std::string(destination.id), after - before, resume_point};
}

}  // namespace hl::sync
