/*
 * Finds events that repeat another in the same synced bucket and deletes them, or only counts them
 * in a dry run. Buckets are listed, narrowed by name and then handled one after the other: pages
 * are read through ServerAccess, while deletions go directly through the client. The first failure
 * ends the run; deletions made by then stay, and the summary, printed last, does not appear.
 */
#include "hl-sync/dedupe.h"

#include <algorithm>
#include <unordered_set>

#include "hl-base/log.h"
#include "hl-datastore/event_identity.h"
#include "hl-sync/engine/bucket_names.h"
#include "hl-sync/engine/server_access.h"
#include "hl-sync/output.h"

namespace hl::sync {
namespace {

constexpr log::Target kLog{"hl_sync::dedupe"};
constexpr std::size_t kDeletionsPerProgressLine = 10'000;

// `events` counts all that the walk visited, while `duplicates` holds only the ids to delete,
// without the one kept of each group.
struct Scan {
    std::size_t events = 0;
    std::vector<std::int64_t> duplicates;
};

// The warnings change nothing in the choice, which walks `listed`: a name given twice still yields
// its bucket once. No request selects all marked buckets, a request without names selects none.
std::vector<std::string> choose_buckets(const BucketMap& listed, const NameList& requested) {
    for (const std::string& id : requested.value_or(std::vector<std::string>())) {
        if (!listed.contains(id)) {
            kLog.warn("--bucket {}: no such bucket, skipping", id);
        } else if (!has_synced_from_marker(id)) {
            kLog.warn(
                "--bucket {}: not a -synced-from- bucket, skipping (dedupe only touches synced buckets)", id);
        }
    }
    std::vector<std::string> chosen;
    for (const auto& [id, bucket] : listed) {
        if (has_synced_from_marker(id) && (!requested || std::ranges::count(*requested, id) > 0)) {
            chosen.push_back(id);
        }
    }
    return chosen;
}

// Duplicates have one timestamp, and so lie in one page.
Result<Scan> scan_bucket(AccessMethod& server, std::string_view bucket_id) {
    Scan scan;
    HL_TRY(server.for_each_page(bucket_id, std::nullopt, [&](std::vector<Event> page) -> Result<> {
        scan.events += page.size();
        // The lowest id is the one kept: of equal events with ids 7, 3 and 5, 3 enters `seen`
        // first, and 5 and 7 are listed. Events without an id sort to the front and are skipped
        // before the insert, so they never make another event a duplicate.
        std::ranges::sort(page, {}, &Event::id);
        std::unordered_set<datastore::EventIdentityKey> seen;
        for (const Event& event : page) {
            if (event.id && !seen.insert(datastore::event_identity_key(event)).second) {
                scan.duplicates.push_back(*event.id);
            }
        }
        return {};
    }));
    return scan;
}

Result<> delete_duplicates(const client::HlClient& client, std::string_view bucket_id,
                           std::span<const std::int64_t> ids) {
    kLog.info("Deleting from {}: {} duplicate(s)...", bucket_id, ids.size());
    std::size_t deleted = 0;
    for (const std::int64_t id : ids) {
        // A failure returns at once with the earlier ids already deleted; a later run scans afresh
        // and finds what is left.
        HL_TRY(error_as_text(client.delete_event(bucket_id, id)));
        if (++deleted % kDeletionsPerProgressLine == 0) kLog.info("  {}/{} deleted", deleted, ids.size());
    }
    return {};
}

// `buckets` is the number scanned, including those where nothing was found.
std::string total_line(std::size_t duplicates, std::size_t buckets, bool dry_run) {
    if (duplicates == 0) return fmt::format("No duplicates found in {} bucket(s)", buckets);
    if (!dry_run)
        return fmt::format("Total: {} duplicate(s) deleted across {} bucket(s)", duplicates, buckets);
    return fmt::format(
        "Total: {} duplicate(s) found across {} bucket(s) [dry-run, nothing deleted — re-run without "
        "--dry-run to "
        "delete]",
        duplicates, buckets);
}

}  // namespace

Result<> dedupe_synced_buckets(const client::HlClient& client, const NameList& requested, bool dry_run) {
    ServerAccess server(client);
    HL_TRY_ASSIGN(const BucketMap listed, server.get_buckets());
    const std::vector<std::string> buckets = choose_buckets(listed, requested);
    if (buckets.empty()) {
        kLog.info("No -synced-from- buckets found, nothing to dedupe");
        return {};
    }
    // Stands before the first scan, so a refusal reads no events. A request without names passes
    // this test, but it has chosen no bucket and has returned above.
    if (!requested && !dry_run) {
        return fail(
            "Refusing to delete from every -synced-from- bucket without --bucket: run with --dry-run first, "
            "review "
            "the per-bucket counts, then re-run with --bucket <id1,id2,...> naming the buckets you "
            "confirmed.");
    }

    std::string bucket_lines;
    std::size_t duplicates = 0;
    for (const std::string& id : buckets) {
        // The scan of a bucket is complete before its first deletion, so the walk does not page
        // through rows that are being removed.
        HL_TRY_ASSIGN(const Scan scan, scan_bucket(server, id));
        if (scan.duplicates.empty()) continue;
        if (!dry_run) HL_TRY(delete_duplicates(client, id, scan.duplicates));
        duplicates += scan.duplicates.size();
        bucket_lines += log::format_escaped("{}: {} event(s), {} duplicate(s){}\n", id, scan.events,
                                            scan.duplicates.size(), dry_run ? " [dry-run, not deleted]" : "");
    }
    return print("{}{}\n", bucket_lines, total_line(duplicates, buckets.size(), dry_run));
}

}  // namespace hl::sync
