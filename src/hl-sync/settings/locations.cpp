/*
 * Works out the profile name and the folders that the program uses, from options, environment
 * variables and the system's known folders. The sync folder comes from the option, the environment
 * or the user's folder, in that order. The configuration and server folders instead start from the
 * local application data folder and add the stored profile's folder name. Lookups that return a
 * Result explain a missing folder in words, while the server's lookups return an empty optional.
 */
#include "hl-sync/settings/locations.h"

#include "hl-platform/environment.h"
#include "hl-platform/known_folders.h"
#include "hl-platform/path.h"
#include "hl-program/profile.h"
#include "hl-server/dirs.h"
#include "hl-server/profile.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;

std::string stored_profile_dir_name() {
    return server::profile_dir_name(server::stored_profile());
}

Result<fs::path> config_root() {
    if (auto root = platform::local_app_data_folder()) return *root;
    return fail("Unable to read user config dir");
}

}  // namespace

std::string choose_profile_name(const std::optional<std::string>& option, bool testing,
                                const std::optional<std::string>& from_environment) {
    // An empty option falls through to the next source: "" with "research" in the environment
    // gives "research", even when testing is set.
    if (option && !option->empty()) return *option;
    if (from_environment && !from_environment->empty()) return *from_environment;
    return std::string(testing ? program::kTestingProfile : program::kDefaultProfile);
}

Result<std::optional<fs::path>> chosen_sync_dir(const std::optional<fs::path>& option) {
    std::optional<fs::path> chosen = option;
    if (!chosen) {
        // Read only when no option was given, so a bad HL_SYNC_DIR cannot spoil a good option.
        // Unlike an empty profile name, an empty value here still counts as a choice, and is then
        // refused as not absolute.
        if (const auto value = platform::get_env("HL_SYNC_DIR")) chosen = platform::path_from_utf8(*value);
    }
    if (chosen && !chosen->is_absolute()) return fail("Sync dir must be absolute");
    return chosen;
}

Result<fs::path> resolve_sync_dir(const std::optional<fs::path>& option) {
    HL_TRY_ASSIGN(const auto chosen, chosen_sync_dir(option));
    // An error from chosen_sync_dir has already returned by now, so the fallback serves the case
    // where nothing was chosen and never replaces a refused path.
    if (chosen) return *chosen;
    if (const auto home = platform::profile_folder()) return *home / "HoralogSync";
    return fail("Unable to read home_dir");
}

Result<fs::path> sync_config_dir() {
    HL_TRY_ASSIGN(const fs::path root, config_root());
    return server::resolve_app_dir(root, stored_profile_dir_name(), kProgramName);
}

Result<fs::path> find_sync_config_dir() {
    HL_TRY_ASSIGN(const fs::path root, config_root());
    return server::find_module_dir(root, stored_profile_dir_name(), kProgramName);
}

std::optional<fs::path> find_server_data_dir() {
    const auto root = platform::local_app_data_folder();
    if (!root) return std::nullopt;
    return server::find_module_dir(*root, stored_profile_dir_name(), server::kServerDirName);
}

std::optional<fs::path> server_config_path() {
    const auto folder = find_server_data_dir();
    if (!folder) return std::nullopt;
    // The file name depends on the stored profile as well as the folder does, so both must come
    // from the same profile.
    return *folder / server::server_config_file_name(server::stored_profile());
}

}  // namespace hl::sync
