/*
 * Turns a profile name into the folders and file names that the server uses. The name first
 * becomes an app folder name, which for the testing profile depends on what already lies on disk.
 * The folder under the given root is then weighed against its counterpart under the roaming root,
 * and the outcome is remembered by target for the rest of the process. resolve_app_dir may move
 * data and creates the folder, while find_module_dir and database_target_path only look.
 */
#include "hl-server/dirs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "hl-platform/known_folders.h"
#include "hl-program/fatal.h"
#include "hl-program/log_files.h"
#include "hl-program/profile.h"
#include "hl-server/folder_entries.h"
#include "hl-server/misplaced_dir.h"
#include "hl-server/profile.h"
#include "hl-server/recovery_sources.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;
using program::kAppDirName;

// Guards resolved_dirs and stays held through a whole migration, so a second thread that asks for
// the same folder waits for the outcome instead of starting a move of its own.
std::mutex resolved_dirs_mutex;
std::map<fs::path, fs::path> resolved_dirs;  // by target
// Atomic because default_dir_migrated reads it without the mutex. Once true, it stays true.
std::atomic<bool> default_database_migrated = false;

// A root that the system does not have is left out. With an empty list uses_legacy_testing_names
// answers false.
std::vector<fs::path> data_roots() {
    std::vector<fs::path> roots;
    for (const auto& root : {platform::local_app_data_folder(), platform::roaming_app_data_folder()}) {
        if (root) roots.push_back(*root);
    }
    return roots;
}

std::string own_dir_name(std::string_view profile) {
    return fmt::format("{}-{}", kAppDirName, profile);
}

bool has_testing_files(const fs::path& folder) {
    // A mark may stand anywhere in the lower-cased name, so "CONFIG-TESTING.TOML" and
    // "sqlite-testing.db-wal" both count. Only a name that matches has its file type checked, and
    // a folder of such a name does not count.
    constexpr std::array kMarks{"sqlite-testing", "settings-testing", "config-testing", "-testing.db",
                                "-testing.toml",  "-testing.json",    "_testing_"};
    return std::ranges::any_of(entries_of(folder), [&](const fs::path& entry) {
        const std::string name = to_lower(own_name(entry));
        return std::ranges::any_of(kMarks, [&](const char* mark) { return contains(name, mark); }) &&
               is_plain_file(entry);
    });
}

// A migration sets the folder's earlier content aside, and the testing files with it.
bool had_testing_files(const fs::path& folder) {
    // Records that cannot be listed or read count as no testing files, and a record that names
    // another folder as the chosen one is passed over.
    const auto records = list_recovery_records(folder);
    return records && std::ranges::any_of(*records, [&](const fs::path& record) {
               const auto sources = read_recovery_sources(record);
               return sources && sources->chosen_database == folder &&
                      has_testing_files(sources->local_backup);
           });
}

bool holds_testing_layout(const fs::path& app_dir) {
    // Looks at the app folder itself and one level below it: "hl-server/sqlite-testing.db" counts,
    // "hl-server/deeper/sqlite-testing.db" does not.
    return has_testing_files(app_dir) || std::ranges::any_of(entries_of(app_dir), [](const fs::path& entry) {
               return platform::is_folder(entry) && (has_testing_files(entry) || had_testing_files(entry));
           });
}

// None when there is no second place: on Linux both roots may be set to one folder.
std::optional<fs::path> misplaced_copy(const fs::path& target, std::string_view app, std::string_view sub) {
    const auto roaming = platform::roaming_app_data_folder();
    if (!roaming) return std::nullopt;
    fs::path misplaced = *roaming / app / sub;
    std::error_code not_both_there;
    // With an error code the comparison gives false instead of throwing when a path is missing, so
    // a misplaced path is returned even if nothing lies there.
    if (fs::equivalent(target, misplaced, not_both_there)) return std::nullopt;
    return misplaced;
}

fs::path migrate_once(const fs::path& target, const fs::path& misplaced, std::string_view app) {
    const std::lock_guard lock(resolved_dirs_mutex);
    // The first outcome stands while the process runs, so later callers get the same folder even
    // if the disk has changed since.
    if (const auto known = resolved_dirs.find(target); known != resolved_dirs.end()) return known->second;
    const ResolvedDir resolved = migrate_misplaced_dir(target, misplaced);
    if (resolved.database_migrated && app == kAppDirName) default_database_migrated = true;
    return resolved_dirs[target] = resolved.path;
}

}  // namespace

bool uses_legacy_testing_names(std::string_view profile) {
    return uses_legacy_testing_names(profile, data_roots());
}

bool uses_legacy_testing_names(std::string_view profile, std::span<const fs::path> roots) {
    const auto has_own_dir = [&](const fs::path& root) {
        return platform::is_folder(root / own_dir_name(profile));
    };
    const auto shares_default_dir = [](const fs::path& root) {
        return holds_testing_layout(root / kAppDirName);
    };
    // The profile is compared first, so other profiles cost no disk access. A folder of the
    // profile's own under either root then rules the older layout out, even if testing files
    // remain in the default folder.
    return profile == program::kTestingProfile && std::ranges::none_of(roots, has_own_dir) &&
           std::ranges::any_of(roots, shares_default_dir);
}

std::string profile_dir_name(std::string_view profile) {
    const bool shared =
        profile.empty() || profile == program::kDefaultProfile || uses_legacy_testing_names(profile);
    return shared ? std::string(kAppDirName) : own_dir_name(profile);
}

std::string_view server_config_file_name(std::string_view profile) {
    return uses_legacy_testing_names(profile) ? "config-testing.toml" : "config.toml";
}

std::string_view database_file_name(std::string_view profile) {
    return uses_legacy_testing_names(profile) ? "sqlite-testing.db" : "sqlite.db";
}

fs::path resolve_app_dir(const fs::path& root, std::string_view app, std::string_view sub) {
    fs::path folder = root / app / sub;
    if (const auto misplaced = misplaced_copy(folder, app, sub))
        folder = migrate_once(folder, *misplaced, app);
    // After a migration that failed to move the copy, this is the roaming folder and not
    // <root>/<app>/<sub>.
    program::or_fatal_stop(platform::create_folders(folder), "Unable to create dir");
    return folder;
}

fs::path find_module_dir(const fs::path& root, std::string_view app, std::string_view sub) {
    const fs::path target = root / app / sub;
    const auto misplaced = misplaced_copy(target, app, sub);
    // The choice is made afresh at each call and is not entered in resolved_dirs. Without a second
    // place the target stands.
    return misplaced && choose_module_dir(target, *misplaced) ? *misplaced : target;
}

bool default_dir_migrated() {
    return default_database_migrated;
}

std::optional<fs::path> server_data_dir() {
    return server_data_dir_for(stored_profile());
}

std::optional<fs::path> server_data_dir_for(std::string_view profile) {
    const auto root = platform::local_app_data_folder();
    if (!root) return std::nullopt;
    return resolve_app_dir(*root, profile_dir_name(profile), kServerDirName);
}

std::optional<fs::path> database_file_path(std::string_view profile) {
    const auto folder = server_data_dir_for(profile);
    if (!folder) return std::nullopt;
    // The file name is worked out after the migration, which may just have set the testing files
    // aside. had_testing_files still finds them through the recovery record, so the older name
    // holds.
    return *folder / database_file_name(profile);
}

std::optional<fs::path> database_target_path(std::string_view profile) {
    const auto root = platform::local_app_data_folder();
    if (!root) return std::nullopt;
    return *root / profile_dir_name(profile) / kServerDirName / database_file_name(profile);
}

std::optional<fs::path> module_log_dir(std::string_view module) {
    auto folder = program::log_dir(profile_dir_name(stored_profile()), module);
    if (folder) program::or_fatal_stop(platform::create_folders(*folder), "Unable to create log dir");
    return folder;
}

}  // namespace hl::server
