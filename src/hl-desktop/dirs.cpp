#include "hl-desktop/dirs.h"

#include <optional>

#include "hl-base/text.h"
#include "hl-desktop/profile.h"
#include "hl-platform/environment.h"
#include "hl-platform/file_system.h"
#include "hl-platform/known_folders.h"
#include "hl-platform/process.h"
#include "hl-program/fatal.h"
#include "hl-program/log_files.h"
#include "hl-program/profile.h"
#include "hl-server/dirs.h"

namespace hl::desktop {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDesktopDirName = "hl-desktop";

std::optional<fs::path> desktop_dir() {
    const auto root = platform::local_app_data_folder();
    if (!root) return std::nullopt;
    return server::resolve_app_dir(*root, app_dir_name(), kDesktopDirName);
}

}  // namespace

std::string app_dir_name() {
    const std::string profile = current_profile();
    return server::profile_dir_name(profile == program::kTestingProfile ? program::kDefaultProfile : profile);
}

fs::path log_file_path() {
    const auto folder = program::log_dir(app_dir_name(), kDesktopDirName);
    if (!folder) program::fatal_stop("Failed to get log dir");
    program::or_fatal_stop(platform::create_folders(*folder), "Unable to create log dir");
    return *folder / "hl-desktop.log";
}

fs::path config_path() {
    const auto folder = desktop_dir();
    if (!folder) program::fatal_stop("Failed to get config dir");
    return *folder / "config.toml";
}

fs::path runtime_dir() {
    return desktop_dir().value_or(".");
}

std::vector<fs::path> default_discovery_paths() {
    const auto user = platform::get_env("USERNAME");
    if (!user) return {};
    const auto in_profile = [&](std::string_view folder) {
        return platform::path_from_utf8(fmt::format("C:/Users/{}/{}", *user, folder));
    };
    return {in_profile("hl-modules"), in_profile("AppData/Local/Programs/Horalog-Desktop"),
            in_profile("AppData/Local/Programs/Horalog")};
}

std::vector<fs::path> module_dirs() {
    const auto executable = platform::current_executable();
    return executable ? module_dirs(*executable) : std::vector<fs::path>();
}

std::vector<fs::path> module_dirs(const fs::path& executable) {
    const fs::path folder = executable.parent_path();
    if (!equals_ignoring_ascii_case(platform::path_display(folder.filename()), kDesktopDirName))
        return {folder};
    return {folder, folder.parent_path()};
}

}  // namespace hl::desktop
