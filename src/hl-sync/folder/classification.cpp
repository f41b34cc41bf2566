/*
 * Lists what lies in the sync folder, with the reason why a pull would pass something over, and
 * turns the entries into text. `classify_sync_folder` first hands the databases of the pull's own
 * walk to a `Classifier`, then has it look at each top-level path for what that walk does not
 * report. The order matters: the first step records the host folders whose three-level databases
 * are already entered, and the second relies on that to enter none twice. The remaining functions
 * work on the finished list, and the grouping by device only points into it.
 */
#include "hl-sync/folder/classification.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>

#include "hl-base/log.h"
#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "hl-sync/folder/discovery.h"
#include "hl-sync/folder/paths.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;
using Kind = SyncFolderEntryKind;
using Layout = SyncFolderLayout;

// Gathers entries in two steps, `add_remotes` before any `add_top_level`, and gives them up once
// through `sorted_entries`.
class Classifier {
public:
    explicit Classifier(const std::optional<std::string>& own_device_id) : own_device_id_(own_device_id) {}

    // These come from the walk that a pull makes, so that the two cannot disagree.
    void add_remotes(const std::vector<RemoteDb>& remotes) {
        // Works on a copy, so `remotes` stays whole for the loop below. The choice also logs a
        // warning for each device that has several databases.
        const std::vector<fs::path> pulled = paths_of(pick_db_per_device(remotes).selected);
        for (const RemoteDb& db : remotes) {
            hosts_.insert(db.host);
            SyncFolderEntry& entry = add_database(db.path, Layout::ThreeLevel);
            // An own database keeps the reason that `add_database` gave it. With databases of 10
            // and 20 bytes for one peer under two hosts, the one of 10 bytes gets this reason.
            if (entry.kind == Kind::Peer && std::ranges::find(pulled, db.path) == pulled.end()) {
                entry.reason =
                    fmt::format("duplicate device_id {}; pull keeps the largest db only", db.device_id);
            }
        }
    }

    // A file is entered by the first test and leaves at the second, since it is no folder.
    platform::IoResult<> add_top_level(const fs::path& path) {
        if (platform::is_file(path)) add_root_file(path);
        if (!platform::is_folder(path) || is_hidden(path)) return {};

        HL_TRY_ASSIGN(const auto children, platform::list_folder(path));
        const std::optional<std::string> name = name_of(path);
        // Under a known host the three-level databases are entered already, so just the files
        // directly in the folder are left to look at. A folder whose name cannot be had is treated
        // like one that is not a known host.
        if (!name || !hosts_.contains(*name)) return add_other_folder(path, children);
        for (const fs::path& child : children) {
            if (is_db_file(child)) add_database(child, Layout::TwoLevel);
        }
        return {};
    }

    // Callable on an expiring classifier alone, since it moves the entries out. The two steps add
    // them out of order, hence the sort.
    std::vector<SyncFolderEntry> sorted_entries() && {
        std::ranges::stable_sort(entries_, {}, &SyncFolderEntry::path);
        return std::move(entries_);
    }

private:
    void add_root_file(const fs::path& file) {
        if (!has_db_extension(file)) {
            add_stray(file, "not a database");
            return;
        }
        // It has no device folder above it, so `device_id` stays empty, the kind stays
        // unrecognised, and `databases_by_device` leaves it out.
        SyncFolderEntry& entry = add_stray(
            file, "database at sync root; expected {device_id}/*.db or {hostname}/{device_id}/*.db");
        entry.is_database = true;
        entry.size = size_of(file);
    }

    // A device folder, a host folder in which a pull finds nothing, or neither.
    platform::IoResult<> add_other_folder(const fs::path& folder, std::span<const fs::path> children) {
        // The count tells afterwards whether any child gave an entry. A subfolder always gives at
        // least one, if only as a stray, so the folder itself is reported just when it has neither
        // subfolders nor databases: one that holds a single text file is, one that holds an empty
        // subfolder is not.
        const std::size_t known = entries_.size();
        for (const fs::path& child : children) {
            if (platform::is_folder(child)) {
                HL_TRY(add_device_folder(child));
            } else if (has_db_extension(child)) {
                add_database(child, Layout::TwoLevel);
            }
        }
        if (entries_.size() == known)
            add_stray(folder, "directory with no database").device_id = name_of(folder);
        return {};
    }

    platform::IoResult<> add_device_folder(const fs::path& folder) {
        HL_TRY_ASSIGN(auto databases, platform::list_folder(folder));
        // Other files get no entry of their own; a folder that has nothing else is reported as one
        // without a database.
        std::erase_if(databases, [](const fs::path& path) { return !has_db_extension(path); });
        for (const fs::path& database : databases) add_database(database, Layout::ThreeLevel);
        if (databases.empty()) {
            SyncFolderEntry& entry = add_stray(folder, "hostname/device_id folder with no .db");
            entry.layout = Layout::ThreeLevel;
            entry.host = name_of(folder.parent_path());
            entry.device_id = name_of(folder);
        }
        return {};
    }

    // The reference points into `entries_` and is good only until the next entry is added, so
    // callers finish with it at once. The kind stays at its default, unrecognised.
    SyncFolderEntry& add_stray(const fs::path& path, std::string_view reason) {
        SyncFolderEntry& entry = entries_.emplace_back();
        entry.path = path;
        entry.reason = reason;
        return entry;
    }

    // Reads the ids off the path: `laptop/dev-1/x.db` in the three-level layout gives host
    // "laptop" and device "dev-1", while `dev-1/x.db` in the two-level one gives the device and no
    // host. The returned reference lasts as long as that of `add_stray`.
    SyncFolderEntry& add_database(const fs::path& path, Layout layout) {
        SyncFolderEntry& entry = entries_.emplace_back();
        entry.path = path;
        entry.is_database = true;
        entry.size = size_of(path);
        entry.layout = layout;
        entry.device_id = name_of(path.parent_path());
        if (layout == Layout::ThreeLevel) entry.host = name_of(path.parent_path().parent_path());
        // Must follow the device id, which `is_own` reads.
        entry.kind = is_own(entry) ? Kind::OwnStaging : Kind::Peer;
        if (entry.kind == Kind::OwnStaging) entry.reason = "own device_id, excluded from pull";
        return entry;
    }

    // The name of the device folder decides. Where it cannot be had, an own id that shows anywhere
    // in the path is enough.
    [[nodiscard]] bool is_own(const SyncFolderEntry& entry) const {
        if (!own_device_id_) return false;
        if (entry.device_id) return entry.device_id == own_device_id_;
        return contains(platform::path_display(entry.path), *own_device_id_);
    }

    // A reference, so the caller's optional must outlive the classifier.
    const std::optional<std::string>& own_device_id_;
    std::set<std::string> hosts_;
    std::vector<SyncFolderEntry> entries_;
};

std::string_view kind_text(Kind kind) {
    return kind == Kind::Peer ? "peer" : kind == Kind::OwnStaging ? "own-staging" : "unrecognised";
}

std::string_view layout_text(std::optional<Layout> layout) {
    return !layout ? "-" : layout == Layout::TwoLevel ? "2-level" : "3-level";
}

}  // namespace

Result<std::vector<SyncFolderEntry>> classify_sync_folder(const fs::path& sync_dir,
                                                          const std::optional<std::string>& own_device_id) {
    Classifier classifier(own_device_id);
    HL_TRY_ASSIGN(const auto remotes, list_remote_dbs(sync_dir));
    classifier.add_remotes(remotes);
    // `list_remote_dbs` answers a missing folder with an empty list, but `list_folder` needs the
    // folder to be there.
    if (platform::path_exists(sync_dir)) {
        HL_TRY_ASSIGN(const auto top_level, error_as_text(platform::list_folder(sync_dir)));
        for (const fs::path& path : top_level) HL_TRY(error_as_text(classifier.add_top_level(path)));
    }
    return std::move(classifier).sorted_entries();
}

// The result points into `entries`, which must outlive it and must not be reordered or grow
// meanwhile. Databases of one device keep the order they have there.
DeviceDatabases databases_by_device(std::span<const SyncFolderEntry> entries) {
    DeviceDatabases devices;
    for (const SyncFolderEntry& entry : entries) {
        if (entry.is_database && entry.device_id) devices[*entry.device_id].push_back(&entry);
    }
    return devices;
}

std::optional<std::string> duplicate_device_warning(const DeviceDatabases::value_type& device) {
    const auto& [device_id, databases] = device;
    if (databases.size() < 2) return std::nullopt;
    std::vector<std::string> labels;
    // A three-level database is named by its host; a two-level one has none and is named by its
    // path.
    for (const SyncFolderEntry* entry : databases) {
        labels.push_back(entry->host.value_or(platform::path_display(entry->path)));
    }
    return log::format_escaped(
        "device_id {} appears under {} folders: {} — pulling both can truncate history", device_id,
        databases.size(), fmt::join(labels, ", "));
}

// The kind is padded to 12 characters, the length of "unrecognised", its longest text, so that the
// columns line up.
std::string format_entry_line(const SyncFolderEntry& entry) {
    // The name is another device's, and so may be what the reason quotes.
    std::string line =
        log::format_escaped("  [{:<12} {}] {}  {}", kind_text(entry.kind), layout_text(entry.layout),
                            entry.path, entry.size ? format_size(*entry.size) : "-");
    if (entry.reason) line += log::format_escaped("\n    not pulled: {}", *entry.reason);
    return line;
}

// For 1572864 bytes the first division gives 1536 KB and the loop one more, so 1.5 MB. Rounding
// comes after the unit is chosen, so 1048575 bytes show as "1024.0 KB".
std::string format_size(std::uint64_t bytes) {
    constexpr std::array kUnits = {"KB", "MB", "GB", "TB"};
    constexpr unsigned kStep = 1024;
    if (bytes < kStep) return fmt::format("{} B", bytes);
    double amount = static_cast<double>(bytes) / kStep;
    std::size_t unit = 0;
    // Stops at the last unit, so larger amounts simply grow in TB.
    for (; amount >= kStep && unit + 1 < kUnits.size(); ++unit) amount /= kStep;
    return fmt::format("{:.1f} {}", amount, kUnits[unit]);
}

}  // namespace hl::sync
