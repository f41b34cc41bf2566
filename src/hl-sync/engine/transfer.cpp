/*
 * Runs one pass of copying from a source store to a destination store, for push and pull alike.
 * The source's buckets are listed, filtered and given a usable hostname, then copied one after
 * another in order of their end. A pushing device ID, when given, marks the pass as a push, which
 * decides both how hostnames are repaired and how destination buckets are resolved. A bucket that
 * fails is logged and passed over, unless the destination reports a failure that halts the pass.
 */
#include "hl-sync/engine/transfer.h"

#include <algorithm>

#include "hl-sync/engine/bucket_copy.h"
#include "hl-sync/engine/bucket_names.h"
#include "hl-sync/engine/destination.h"
#include "hl-sync/engine/engine_log.h"

namespace hl::sync {
namespace {

constexpr std::string_view kEveryBucket = "*";

bool is_requested(std::string_view id, std::span<const std::string> requested) {
    return requested.empty() || std::ranges::any_of(requested, [&](const std::string& name) {
               return name == kEveryBucket || name == id;
           });
}

// Settles which buckets take part before anything is written, so an error here leaves the
// destination untouched.
Result<std::vector<Bucket>> select_source_buckets(BucketMap listed, std::span<const std::string> requested,
                                                  std::optional<std::string_view> pushing_device_id) {
    std::vector<Bucket> chosen;
    for (auto& [key, bucket] : listed) {
        // Comes before the request check, so a marked bucket is left out even when it is asked for
        // by name, and is then logged below as not found.
        if (has_synced_from_marker(bucket.id)) {
            kSyncLog.debug(" - Skipping already-synced bucket '{}'", bucket.id);
            continue;
        }
        if (!is_requested(bucket.id, requested)) continue;

        // Host names are staged sanitized, and a single "unknown" makes every peer refuse the whole database.
        if (pushing_device_id && sanitize_origin(bucket.hostname) == kUnknownOrigin) {
            kSyncLog.warn(" ! Bucket hostname/device ID was invalid, setting to device ID/hostname");
            // Must happen before the destination is resolved, since that step receives this
            // changed bucket.
            bucket.hostname = *pushing_device_id;
        } else if (bucket.hostname == kUnknownOrigin) {
            // Fails the whole pass, not just this bucket; one that was not requested never gets
            // this far.
            return fail(
                "Bucket '{}' has an unknown hostname/device ID and there is no source device ID to "
                "substitute; "
                "refusing to sync it without provenance",
                bucket.id);
        }
        chosen.push_back(std::move(bucket));
    }

    // A missing name is logged but does not stop the others: with "a" and "*" requested and no "a"
    // listed, the rest are still copied.
    for (const std::string& id : requested) {
        if (id != kEveryBucket && std::ranges::find(chosen, id, &Bucket::id) == chosen.end()) {
            kSyncLog.error(" ! Bucket \"{}\" not found in source datastore", id);
        }
    }
    return chosen;
}

Result<BucketReport> transfer_bucket(AccessMethod& source, AccessMethod& destination, const Bucket& bucket,
                                     bool is_push, std::optional<Timestamp> start) {
    const Result<std::string> id = is_push ? resolve_push_destination(destination, bucket)
                                           : resolve_pull_destination(destination, bucket);
    if (!id) {
        kSyncLog.warn(" ! Skipping bucket '{}': {}", bucket.id, id.error());
        return fail(id.error());
    }
    Result<BucketReport> report = sync_bucket({source, bucket.id}, {destination, *id}, start);
    if (!report) {
        kSyncLog.warn(
            " ! Skipping sync for bucket '{}': {}. Destination may already contain a partial write; next "
            "pass "
            "resumes from dest newest",
            bucket.id, report.error());
    }
    return report;
}

}  // namespace

Result<std::vector<BucketReport>> transfer_buckets(AccessMethod& source, AccessMethod& destination,
                                                   std::optional<std::string_view> pushing_device_id,
                                                   const SyncSpec& spec) {
    kSyncLog.info("Syncing {} to {}", source.description(), destination.description());
    Result<BucketMap> listed = source.get_buckets();
    if (!listed) return fail("Failed to list buckets in {}: {}", source.description(), listed.error());

    HL_TRY_ASSIGN(std::vector<Bucket> buckets,
                  select_source_buckets(std::move(*listed), spec.buckets.value_or(std::vector<std::string>()),
                                        pushing_device_id));
    // If the pass halts midway, the buckets not yet tried are those that end latest.
    std::ranges::stable_sort(buckets, {}, [](const Bucket& bucket) { return bucket.metadata.end; });

    std::vector<BucketReport> reports;
    std::string last_error;
    for (const Bucket& bucket : buckets) {
        if (auto report =
                transfer_bucket(source, destination, bucket, pushing_device_id.has_value(), spec.start)) {
            // Asked after a bucket has failed; a halt returns the error in place of the reports
            // gathered so far.
            reports.push_back(std::move(*report));
        } else if (std::optional<std::string> halted = destination.halting_failure()) {
            // A full disk would fail every bucket after this one too, and is no failure of this bucket.
            return fail(std::move(*halted));
        } else {
            last_error = std::move(report.error());
        }
    }
    // One success out of three buckets still counts as a good pass with one report, and so does an
    // empty selection, with none.
    if (reports.empty() && !buckets.empty()) {
        return fail("all {} buckets failed; last error: {}", buckets.size(), last_error);
    }
    return reports;
}

}  // namespace hl::sync
