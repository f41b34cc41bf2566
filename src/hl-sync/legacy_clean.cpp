/*
 * Removes re-exported buckets from this device's own staging databases. A survey classifies the
 * folder and inspects the own databases; those with something left to do are printed and then
 * pruned, unless it is a dry run. A database that fails is reported and passed over, so that the
 * others are still handled, and the failure is returned at the end. Failing to print ends the run
 * at once.
 */
#include "hl-sync/legacy_clean.h"

#include "hl-platform/path.h"
#include "hl-sync/folder/classification.h"
#include "hl-sync/output.h"
#include "hl-sync/staging_prune.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;

struct Survey {
    std::vector<OwnStagingDb> with_work;
    // Databases that could not be inspected; they make the whole cleanup fail in the end, even a
    // dry run.
    std::size_t skipped = 0;
};

Result<Survey> survey_own_databases(const fs::path& sync_dir, const std::string& device_id) {
    HL_TRY_ASSIGN(const std::vector<SyncFolderEntry> entries, classify_sync_folder(sync_dir, device_id));
    Survey survey;
    for (const SyncFolderEntry& entry : entries) {
        if (entry.kind != SyncFolderEntryKind::OwnStaging) continue;
        Result<OwnStagingDb> db = inspect_staging_db(sync_dir, entry.path);
        if (!db) {
            ++survey.skipped;
            HL_TRY(print_escaped("  ! skipped: {}\n", db.error()));
        } else if (!db->re_exported.empty() || db->vacuum_pending) {
            // Without buckets but with a pending VACUUM, a database stays on the list, so that a
            // later run can finish what an earlier one began.
            survey.with_work.push_back(std::move(*db));
        }
    }
    return survey;
}

Result<> print_work(std::span<const OwnStagingDb> databases) {
    std::size_t buckets = 0;
    std::int64_t events = 0;
    for (const OwnStagingDb& db : databases) {
        HL_TRY(print_escaped("  {} (own staging, {})\n", db.path, format_size(db.size)));
        for (const auto& [name, event_count] : db.re_exported) {
            HL_TRY(print_escaped("    {}  {} events\n", name, event_count));
            ++buckets;
            events += event_count;
        }
        if (db.re_exported.empty()) {
            HL_TRY(
                print("    no re-exported buckets left, but {} is reclaimable by VACUUM (an earlier run did "
                      "not finish)\n",
                      format_size(db.reclaimable_bytes)));
        }
    }
    // Databases that just await VACUUM add to the last number alone: one with 2 buckets and one
    // without give 2 buckets in 2 db(s).
    return print("  {} re-exported buckets, {} events in {} db(s).\n", buckets, events, databases.size());
}

Result<> prune_all(const fs::path& sync_dir, const Survey& survey) {
    std::size_t failed = 0;
    for (const OwnStagingDb& db : survey.with_work) {
        if (const Result<PruneOutcome> pruned = prune_staging_db(sync_dir, db)) {
            HL_TRY(print_escaped("  pruned {} buckets ({} events) from {}: {} → {}\n",
                                 pruned->buckets_deleted, pruned->events_deleted, db.path,
                                 format_size(pruned->size_before), format_size(pruned->size_after)));
        } else {
            ++failed;
            HL_TRY(print_escaped("  ! {}\n", pruned.error()));
        }
    }
    // Names the skipped ones too, because this error returns before the caller's own check on
    // them.
    if (failed > 0) return fail("{} staging db(s) could not be pruned, {} skipped", failed, survey.skipped);
    return {};
}

Result<> do_work(const fs::path& sync_dir, const Survey& survey, bool dry_run) {
    if (survey.with_work.empty()) {
        return print("  no other own staging db holds re-exported …-synced-from-… buckets\n");
    }
    HL_TRY(print_work(survey.with_work));
    if (!dry_run) return prune_all(sync_dir, survey);
    return print(
        "  dry run: nothing changed. Re-run without --dry-run to delete them. The deletion replicates to "
        "every "
        "device sharing this folder; those devices already ignore these buckets on pull.\n");
}

}  // namespace

Result<> prune_legacy_reexports(const client::HlClient& client, const fs::path& sync_dir, bool dry_run) {
    // Asked first: without the server's device id nothing here tells own databases from a peer's,
    // so a failure stops before the folder is read or changed.
    const auto info = client.get_info();
    if (!info)
        return fail("--clean-legacy needs the local server to identify own staging dbs: {}", info.error());

    HL_TRY(print("\nLegacy cleanup\n"));
    HL_TRY_ASSIGN(const Survey survey, survey_own_databases(sync_dir, info->device_id));
    HL_TRY(do_work(sync_dir, survey, dry_run));
    if (survey.skipped > 0) return fail("cleanup incomplete: {} own staging db(s) skipped", survey.skipped);
    return {};
}

}  // namespace hl::sync
