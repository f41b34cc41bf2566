#include "hl-sync/status_warnings.h"

#include <algorithm>

#include "hl-platform/path.h"
#include "hl-sync/engine/bucket_names.h"
#include "hl-sync/folder/paths.h"

namespace hl::sync {
namespace {

using Warnings = std::vector<std::string>;
using Kind = SyncFolderEntryKind;
using Layout = SyncFolderLayout;

bool any_database(const StatusFacts& facts, FunctionRef<bool(const SyncFolderEntry&)> matches) {
    return std::ranges::any_of(
        facts.entries, [&](const SyncFolderEntry& entry) { return entry.is_database && matches(entry); });
}

void check_setup(const StatusFacts& facts, Warnings& warnings) {
    const bool has_peers =
        any_database(facts, [](const SyncFolderEntry& db) { return db.kind == Kind::Peer; });
    if (has_peers && facts.daemon && !facts.daemon->pull) {
        warnings.push_back(fmt::format(
            "pull is off in {}; peers below are visible but not imported by the daemon (set pull = "
            "true, or run `hl-sync sync`)",
            facts.daemon->config_file));
    }

    const auto uses = [&](Layout layout) {
        return any_database(facts, [&](const SyncFolderEntry& db) { return db.layout == layout; });
    };
    if (uses(Layout::TwoLevel) && uses(Layout::ThreeLevel)) {
        warnings.emplace_back(
            "sync folder has both 2-level ({device_id}/*.db) and 3-level ({hostname}/{device_id}/*.db) "
            "databases; "
            "new daemon pushes should use the 3-level host layout");
    }
}

std::string advice_on_two_level_copy(const SyncFolderEntry& db,
                                     std::optional<std::uint64_t> largest_three_level) {
    const std::string size = db.size ? format_size(*db.size) : "?";
    if (db.size && db.size <= largest_three_level) {
        return fmt::format(
            "{} ({}) is an orphaned 2-level staging db — device_id {} already has a larger 3-level entry; "
            "safe to "
            "delete (Syncthing will propagate the delete)",
            db.path, size, *db.device_id);
    }
    return fmt::format(
        "{} ({}) is a 2-level staging db that is LARGER than its 3-level counterpart for device_id {} — its "
        "history "
        "may not yet be fully present in the 3-level entry; do NOT delete until the sizes equalise",
        db.path, size, *db.device_id);
}

void check_device(const DeviceDatabases::value_type& device, Warnings& warnings) {
    if (auto warning = duplicate_device_warning(device)) warnings.push_back(std::move(*warning));

    const std::vector<const SyncFolderEntry*>& databases = device.second;
    if (std::ranges::count(databases, Layout::ThreeLevel, &SyncFolderEntry::layout) == 0) return;
    std::optional<std::uint64_t> largest;
    for (const SyncFolderEntry* db : databases) {
        if (db->layout == Layout::ThreeLevel) largest = std::max(largest, db->size);
    }
    for (const SyncFolderEntry* db : databases) {
        if (db->layout == Layout::TwoLevel) warnings.push_back(advice_on_two_level_copy(*db, largest));
    }
}

void check_database(const StatusFacts& facts, const SyncFolderEntry& db, const DbSummary& summary,
                    Warnings& warnings) {
    if (db.host && summary.hostname && db.host != summary.hostname) {
        warnings.push_back(fmt::format("folder name '{}' ≠ bucket hostname '{}' ({})", *db.host,
                                       *summary.hostname, db.path));
    }

    const bool pulls = facts.daemon && facts.daemon->pull;
    if (db.kind == Kind::Peer && pulls && summary.hostname && !facts.server.has_imported(*summary.hostname)) {
        warnings.push_back(fmt::format("peer {} ({}) has not been imported locally",
                                       db.device_id.value_or("?"), *summary.hostname));
    }

    const bool is_own = db.kind == Kind::OwnStaging;
    if (is_own && summary.newest_end && summary.newest_end < facts.server.newest) {
        warnings.push_back(fmt::format(
            "own staging newest event ({}) is older than local server newest ({}) — this device may not be "
            "publishing",
            format_timestamp_rfc3339(*summary.newest_end), format_timestamp_rfc3339(*facts.server.newest)));
    }

    if (std::ranges::any_of(summary.buckets, has_synced_from_marker, &DbBucketRow::name)) {
        warnings.push_back(fmt::format("{} still contains re-exported …-synced-from-… buckets; {}", db.path,
                                       is_own ? "prune with `hl-sync status --clean-legacy --dry-run`"
                                              : "only its owning device can prune it"));
    }
}

}  // namespace

std::vector<std::string> status_warnings(const StatusFacts& facts) {
    Warnings warnings;
    check_setup(facts, warnings);
    for (const auto& device : databases_by_device(facts.entries)) check_device(device, warnings);
    for (std::size_t i = 0; i < facts.entries.size(); ++i) {
        const auto& summary = facts.summaries[i];
        if (summary && *summary) check_database(facts, facts.entries[i], **summary, warnings);
    }
    if (any_database(facts,
                     [](const SyncFolderEntry& db) { return db.path.filename() == kLegacyStagingName; })) {
        warnings.emplace_back(
            "staging databases are still named test.db — leftover test scaffolding in a directory users are "
            "told to "
            "inspect");
    }
    return warnings;
}

}  // namespace hl::sync
