#include "hl-sync/engine/bucket_copy.h"

#include <utility>

#include "hl-sync/engine/batch_writer.h"
#include "hl-sync/engine/boundary.h"
#include "hl-sync/engine/engine_log.h"
#include "hl-sync/engine/reconcile.h"

namespace hl::sync {
namespace {

// Rows that cannot be read count toward a limit, and must not make a full bucket look empty.
Result<std::optional<Timestamp>> end_of_newest_event(BucketRef bucket, std::int64_t rows) {
    for (std::uint64_t limit = 1;; limit *= 2) {
        HL_TRY_ASSIGN(const std::vector<Event> newest, bucket.store.get_events(bucket.id, {.limit = limit}));
        if (!newest.empty()) return event_end_time(newest.front());
        if (std::cmp_greater_equal(limit, rows)) return std::nullopt;
    }
}

Result<> copy_events(BucketRef source, BucketRef destination, std::optional<Timestamp> resume_point,
                     Boundary& boundary) {
    BatchWriter writer(destination);

    // These come first, and can be judged only all together.
    std::vector<Event> at_resume_point;
    bool settled = false;
    const auto settle = [&]() -> Result<> {
        if (std::exchange(settled, true)) return {};
        HL_TRY_ASSIGN(std::vector<Event> to_write, boundary.settle(std::move(at_resume_point)));
        for (Event& event : to_write) HL_TRY(writer.add(std::move(event)));
        return {};
    };

    HL_TRY(source.store.for_each_page(source.id, resume_point, [&](std::vector<Event> page) -> Result<> {
        for (Event& event : page) {
            if (event.timestamp == resume_point) {
                at_resume_point.push_back(std::move(event));
                continue;
            }
            HL_TRY(settle());
            event.id.reset();
            if (!boundary.absorbs(event)) HL_TRY(writer.add(std::move(event)));
        }
        return {};
    }));
    HL_TRY(settle());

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

    HL_TRY_ASSIGN(const std::optional<Timestamp> newest_end, end_of_newest_event(destination, before));
    const std::optional<Timestamp> resume_point = newest_end ? newest_end : start;
    if (resume_point) {
        kSyncLog.info("   + Resuming at {}", format_timestamp_json(*resume_point));
        HL_TRY(reconcile_boundary(source, destination, *resume_point));
    } else {
        kSyncLog.info("   + Starting from beginning");
    }

    Boundary boundary(source, destination);
    if (newest_end) HL_TRY(boundary.load(*newest_end));
    HL_TRY(copy_events(source, destination, resume_point, boundary));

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
