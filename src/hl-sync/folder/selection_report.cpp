/*
 * Turns a scan of the sync folder into warning lines for a pull. With nothing selected, the whole
 * listing is shown; otherwise the scan's peers are compared with the selected paths and those left
 * out are shown. Warnings about devices in several folders follow in both cases, and an empty
 * result means that there is nothing to report.
 */
#include "hl-sync/folder/selection_report.h"

#include <algorithm>

#include "hl-base/log.h"
#include "hl-platform/path.h"
#include "hl-sync/folder/classification.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> explain_no_peers(const fs::path& sync_dir,
                                          std::span<const SyncFolderEntry> entries) {
    std::vector<std::string> lines = {log::format_escaped(
        "Found 0 remote db files to pull from {}. Zero peers in a configured sync dir is usually a "
        "layout or setup problem, not a no-op.",
        sync_dir)};
    for (const SyncFolderEntry& entry : entries) lines.push_back(format_entry_line(entry));
    if (entries.empty())
        lines.emplace_back("  (sync directory is empty aside from what this process creates)");
    return lines;
}

std::vector<std::string> list_unselected_peers(std::span<const SyncFolderEntry> entries,
                                               std::span<const fs::path> selected, bool include_two_level) {
    std::vector<std::string> lines;
    for (const SyncFolderEntry& entry : entries) {
        if (entry.kind != SyncFolderEntryKind::Peer) continue;
        if (entry.layout == SyncFolderLayout::TwoLevel && !include_two_level) continue;
        // Compares paths as written, so the selection must spell them as the scan does, from the
        // same sync folder.
        if (std::ranges::find(selected, entry.path) == selected.end())
            lines.push_back(format_entry_line(entry));
    }
    if (!lines.empty()) {
        // The count is taken before the heading goes in, so it covers the entries alone.
        lines.insert(lines.begin(),
                     fmt::format("Found {} peer db(s) that pull did not select:", lines.size()));
    }
    return lines;
}

}  // namespace

std::vector<std::string> report_remote_selection(const fs::path& sync_dir,
                                                 std::optional<std::string> own_device_id,
                                                 std::span<const fs::path> selected) {
    // An empty id must not count as known, or 2-level peers would be listed that such a pull does
    // not look for.
    if (own_device_id == "") own_device_id.reset();
    const auto entries = classify_sync_folder(sync_dir, own_device_id);
    if (!entries) return {log::format_escaped("Could not scan sync dir {}: {}", sync_dir, entries.error())};

    std::vector<std::string> warnings =
        selected.empty() ? explain_no_peers(sync_dir, *entries)
                         : list_unselected_peers(*entries, selected, own_device_id.has_value());
    for (const auto& device : databases_by_device(*entries)) {
        if (auto warning = duplicate_device_warning(device)) warnings.push_back(std::move(*warning));
    }
    return warnings;
}

}  // namespace hl::sync
