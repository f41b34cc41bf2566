/*
 * Finds the databases that peers have put in the sync folder, in the layouts `host/device/x.db`
 * and `device/x.db`, and settles on one for each device. `list_remote_dbs` walks the first layout
 * and `find_remotes` the second; `find_all_peers` joins the two. On the way, this device's own
 * databases are dropped, even under another name, by comparing file identities and the writer that
 * each database records. `pick_db_per_device` makes the final choice, and
 * `require_readable_together` checks a selection for files that SQLite would confuse.
 */
#include "hl-sync/folder/discovery.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "hl-base/log.h"
#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "hl-platform/path.h"
#include "hl-sync/folder/db_summary.h"
#include "hl-sync/folder/paths.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;

constexpr log::Target kLog{"hl_sync::util"};

// A folder that cannot be listed holds nothing.
std::vector<fs::path> list_or_warn(const fs::path& folder, std::string_view complaint) {
    auto entries = platform::list_folder(folder);
    if (entries) return std::move(*entries);
    kLog.warn("{} {}: {}", complaint, platform::path_quoted(folder), entries.error());
    return {};
}

bool is_visible_folder(const fs::path& path) {
    return !is_hidden(path) && platform::is_folder(path);
}

// Goes by position alone: for a two-level `sync/dev-1/x.db` the host is the name of the sync
// folder itself. A size that cannot be read counts as 0, so such a file loses to any other of its
// device that has content.
RemoteDb remote_db_from_path(const fs::path& path) {
    const fs::path device_dir = path.parent_path();
    return {.host = name_of(device_dir.parent_path()).value_or(""),
            .device_id = name_of(device_dir).value_or(""),
            .path = path,
            .size = size_of(path).value_or(0)};
}

// A database under the legacy name is stale only while its successor from the same folder is among
// the candidates. Alone, it is still a full candidate.
bool is_superseded(const RemoteDb& db, std::span<const RemoteDb> candidates) {
    const fs::path successor = db.path.parent_path() / kStagingName;
    return db.path.filename() == kLegacyStagingName &&
           std::ranges::find(candidates, successor, &RemoteDb::path) != candidates.end();
}

void warn_of_copies(const RemoteDb& kept, std::span<const RemoteDb> others) {
    std::vector<std::string> descriptions;
    for (const RemoteDb& db : others) descriptions.push_back(fmt::format("{} ({} bytes)", db.path, db.size));
    kLog.warn("device_id {} appears under {} folders; using largest {} ({} bytes), skipping: {}",
              kept.device_id, others.size() + 1, kept.path, kept.size, quoted_list(descriptions));
}

struct OwnFile {
    fs::path path;
    platform::FileIdentity identity;
};

// Joins a failed lookup and an identity that the system does not know into one answer, none.
std::optional<platform::FileIdentity> known_identity(const fs::path& file, const IdentityOf& identity_of) {
    auto identity = identity_of(file);
    return identity ? *identity : std::nullopt;
}

// The files of this device's own folders in both layouts, by identity, so that a link or another name of one
// is known too.
std::vector<OwnFile> own_files(const fs::path& sync_dir, std::string_view own_device_id,
                               const IdentityOf& identity_of) {
    const fs::path own = platform::path_from_utf8(own_device_id);
    // One folder for the two-level layout, and below one for each entry of the sync folder in the
    // three-level layout. They need not exist: what cannot be listed adds no files.
    std::vector<fs::path> own_dirs = {sync_dir / own};
    for (const fs::path& host_dir : platform::list_folder(sync_dir).value_or(std::vector<fs::path>())) {
        own_dirs.push_back(host_dir / own);
    }
    std::vector<OwnFile> files;
    for (const fs::path& dir : own_dirs) {
        for (const fs::path& file : platform::list_folder(dir).value_or(std::vector<fs::path>())) {
            if (!has_db_extension(file)) continue;
            // A file whose identity the system cannot tell is known by its folder alone.
            if (auto identity = known_identity(file, identity_of)) files.push_back({file, *identity});
        }
    }
    return files;
}

std::optional<fs::file_time_type> modified_at(const fs::path& file) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    return time;
}

// Two names of one file show one size and one time of the last write. A file system that gives two files one
// identity, as a view over several others that passes their file numbers through does, shows each file's own.
bool look_alike(const fs::path& a, const fs::path& b) {
    // Two values that cannot be read compare equal, so only a difference that is actually seen
    // tells the files apart.
    return size_of(a) == size_of(b) && modified_at(a) == modified_at(b);
}

// SQLite shares its locks, and the index of a write-ahead log, between the files that have one identity, and
// so reads one file for the other.
std::string indistinct(const fs::path& file, std::string_view whose, const fs::path& other) {
    return fmt::format(
        "{} and {}{} are two files that the file system gives one identity (device and file number), and one "
        "process cannot read both: see the sync folder through a file system that tells them apart",
        file, whose, other);
}

// Whether two names with one identity lead to one file. The record of its writer is read last, since SQLite
// may read the one file for the other.
bool is_same_file(const fs::path& a, const fs::path& b) {
    // Spares opening the databases where size or time already differ.
    if (!look_alike(a, b)) return false;
    const std::optional<std::string> writer = recorded_device_id(a);
    // Without a recorded writer in the first, nothing speaks against one file, and they count as
    // the same. If one records "dev-1" and the other "dev-2", they are two.
    return !writer || writer == recorded_device_id(b);
}

// Points into `own`, and is null when nothing matches or the file's identity is not known.
const OwnFile* own_file_like(const fs::path& file, std::span<const OwnFile> own,
                             const IdentityOf& identity_of) {
    const std::optional<platform::FileIdentity> identity = known_identity(file, identity_of);
    const auto same = identity ? std::ranges::find(own, *identity, &OwnFile::identity) : own.end();
    return same == own.end() ? nullptr : &*same;
}

// A file that only shares the identity of one of this device's is another device's: the record of its writer
// says whose it is.
bool is_own(const fs::path& file, std::string_view own_device_id, std::span<const OwnFile> own,
            const IdentityOf& identity_of) {
    // A link to an own file shares its identity and is settled here. A copy has an identity of its
    // own, and is known by the device id it still records; a database that records none is not
    // ours.
    if (const OwnFile* same = own_file_like(file, own, identity_of)) return is_same_file(file, same->path);
    return recorded_device_id(file) == own_device_id;
}

// Pulled, this device's own history would come back to it as a peer's, and doubled.
void drop_own_databases(std::vector<RemoteDb>& found, const fs::path& sync_dir,
                        std::string_view own_device_id, const IdentityOf& identity_of) {
    // Gathered once for the whole list, since it walks the sync folder.
    const std::vector<OwnFile> own = own_files(sync_dir, own_device_id, identity_of);
    std::erase_if(found, [&](const RemoteDb& db) {
        if (!is_own(db.path, own_device_id, own, identity_of)) return false;
        kLog.warn(
            "Skipping {}: it is a database of this device ({}) under another name, which a pass does not "
            "pull",
            db.path, own_device_id);
        return true;
    });
}

}  // namespace

// Walks the sync folder for the own files on each call.
bool is_own_database(const fs::path& sync_dir, std::string_view own_device_id, const fs::path& file) {
    const IdentityOf identity_of = platform::file_identity;
    return is_own(file, own_device_id, own_files(sync_dir, own_device_id, identity_of), identity_of);
}

// Compares each selected database first with this device's own files, then with those selected
// before it. Sharing an identity is fine when both names lead to one file; two different files
// behind one identity are an error, because SQLite might answer for one with the content of the
// other.
Result<> require_readable_together(const fs::path& sync_dir, std::string_view own_device_id,
                                   std::span<const RemoteDb> selected, const IdentityOf& identity_of) {
    const std::vector<OwnFile> own = own_files(sync_dir, own_device_id, identity_of);
    std::vector<std::pair<platform::FileIdentity, fs::path>> seen;
    for (const RemoteDb& db : selected) {
        const OwnFile* same = own_file_like(db.path, own, identity_of);
        if (same && !is_same_file(db.path, same->path)) {
            return fail(indistinct(db.path, "this device's own ", same->path));
        }
        const std::optional<platform::FileIdentity> identity = known_identity(db.path, identity_of);
        // What has no known identity cannot be matched with another, so it is passed over.
        if (!identity) continue;
        for (const auto& [earlier_identity, earlier] : seen) {
            if (earlier_identity == *identity && !is_same_file(earlier, db.path)) {
                return fail(indistinct(earlier, "", db.path));
            }
        }
        // Added after the comparison, so that a database is not compared with itself.
        seen.emplace_back(*identity, db.path);
    }
    return {};
}

Result<std::vector<RemoteDb>> list_remote_dbs(const fs::path& sync_dir) {
    std::vector<RemoteDb> found;
    // A missing folder has no peers, which is no error, while one that exists and cannot be listed
    // is. Further down, an unreadable folder costs only its own databases and a warning.
    if (!platform::path_exists(sync_dir)) return found;
    HL_TRY_ASSIGN(const auto host_dirs, error_as_text(platform::list_folder(sync_dir)));
    for (const fs::path& host_dir : host_dirs) {
        if (!is_visible_folder(host_dir) || !name_of(host_dir)) continue;
        for (const fs::path& device_dir : list_or_warn(host_dir, "list_remote_dbs: cannot read host dir")) {
            // In the two-level layout the databases sit at this depth. They are no folders and
            // drop out here, so the two walks do not report the same file.
            if (!is_visible_folder(device_dir) || !name_of(device_dir)) continue;
            for (const fs::path& file : list_or_warn(device_dir, "list_remote_dbs: cannot read device dir")) {
                if (is_db_file(file)) found.push_back(remote_db_from_path(file));
            }
        }
    }
    return found;
}

Result<PeerSelection> find_remotes(const fs::path& folder, std::string_view own_device_id,
                                   const std::optional<fs::path>& only_under, const IdentityOf& identity_of) {
    std::vector<RemoteDb> found;
    HL_TRY_ASSIGN(const auto device_dirs, error_as_text(platform::list_folder(folder)));
    for (const fs::path& device_dir : device_dirs) {
        if (!is_visible_folder(device_dir) || !name_of(device_dir)) continue;
        for (const fs::path& file : list_or_warn(device_dir, "find_remotes: skipping unreadable host dir")) {
            // A path that bears the own id is left out without opening the file.
            // `drop_own_databases` then looks for own databases whose path does not show it.
            if (!has_db_extension(file) || contains(platform::path_display(file), own_device_id)) continue;
            if (!only_under || path_below(*only_under, file)) found.push_back(remote_db_from_path(file));
        }
    }
    drop_own_databases(found, folder, own_device_id, identity_of);
    return pick_db_per_device(std::move(found));
}

Result<PeerSelection> find_all_peers(const fs::path& sync_dir, std::string_view own_device_id,
                                     const IdentityOf& identity_of) {
    HL_TRY_ASSIGN(std::vector<RemoteDb> found, list_remote_dbs(sync_dir));
    // Removes the own staging databases by their folder name before the next step, which would
    // otherwise warn of each as one "under another name".
    std::erase_if(found, [&](const RemoteDb& db) { return db.device_id == own_device_id; });
    drop_own_databases(found, sync_dir, own_device_id, identity_of);
    HL_TRY_ASSIGN(const PeerSelection two_level, find_remotes(sync_dir, own_device_id, {}, identity_of));
    found.insert(found.end(), two_level.selected.begin(), two_level.selected.end());
    // The two-level walk has already chosen for itself, so what it skipped goes back in and the
    // choice is made again over both layouts. Say a device has 10 and 20 bytes in two levels and
    // 30 in three: the first choice keeps 20, the last keeps 30 and lists both others as skipped,
    // with a reason that names the file really kept.
    for (const SkippedDb& skipped : two_level.skipped) found.push_back(skipped.db);
    return pick_db_per_device(std::move(found));
}

// Returns what it finds as it is: own databases and several of one device stay in, hidden device
// folders are entered, and one that cannot be listed is passed over without a warning.
Result<std::vector<RemoteDb>> find_host_db_files(const fs::path& host_dir) {
    std::vector<RemoteDb> found;
    HL_TRY_ASSIGN(const auto device_dirs, error_as_text(platform::list_folder(host_dir)));
    for (const fs::path& device_dir : device_dirs) {
        for (const fs::path& file : platform::list_folder(device_dir).value_or(std::vector<fs::path>())) {
            if (is_db_file(file)) found.push_back(remote_db_from_path(file));
        }
    }
    return found;
}

// Returns an index into `candidates`, which must not be empty, or the index would point past the
// end.
std::size_t choose_best_db(std::span<const RemoteDb> candidates) {
    const auto is_better = [&](const RemoteDb& a, const RemoteDb& b) {
        const bool a_is_stale = is_superseded(a, candidates);
        const bool b_is_stale = is_superseded(b, candidates);
        // False orders before true, so a stale database loses whatever its size: a legacy one of
        // 300 bytes gives way to its successor of 100. The sizes stand on opposite sides, which
        // puts the larger first. The path breaks a tie, so that the choice does not depend on the
        // order of the listing.
        return std::tie(a_is_stale, b.size, a.path) < std::tie(b_is_stale, a.size, b.path);
    };
    return static_cast<std::size_t>(std::ranges::min_element(candidates, is_better) - candidates.begin());
}

PeerSelection pick_db_per_device(std::vector<RemoteDb> databases) {
    std::map<std::string, std::vector<RemoteDb>> by_device;
    for (RemoteDb& db : databases) by_device[db.device_id].push_back(std::move(db));

    PeerSelection selection;
    for (auto& [device_id, group] : by_device) {
        // With the best one moved to the back and taken off, the rest of the group is exactly what
        // is skipped.
        std::swap(group[choose_best_db(group)], group.back());
        const RemoteDb& kept = selection.selected.emplace_back(std::move(group.back()));
        group.pop_back();
        // Must run before the loop below moves the databases out of the group.
        if (!group.empty()) warn_of_copies(kept, group);
        for (RemoteDb& db : group) {
            selection.skipped.push_back(
                {std::move(db), fmt::format("duplicate device_id {}; kept larger {}", device_id, kept.path)});
        }
    }
    // The map left them in order of device id; callers get them by host first.
    std::ranges::sort(selection.selected, {},
                      [](const RemoteDb& db) { return std::tie(db.host, db.device_id, db.path); });
    std::ranges::sort(selection.skipped, {}, [](const SkippedDb& skipped) { return skipped.db.path; });
    return selection;
}

std::vector<fs::path> paths_of(std::span<const RemoteDb> databases) {
    std::vector<fs::path> paths;
    for (const RemoteDb& db : databases) paths.push_back(db.path);
    return paths;
}

}  // namespace hl::sync
