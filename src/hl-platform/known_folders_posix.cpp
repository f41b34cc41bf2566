#include "hl-platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <array>

#include "hl-base/text.h"
#include "hl-platform/environment.h"
#include "hl-platform/file_system.h"

namespace hl::platform {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> below_home(const fs::path& relative) {
    const auto home = profile_folder();
    if (!home) return std::nullopt;
    return *home / relative;
}

// The XDG rules have a relative value ignored.
std::optional<fs::path> base_folder(std::string_view variable, const fs::path& otherwise) {
    if (auto folder = get_env_path(variable); folder && folder->is_absolute()) return folder;
    return below_home(otherwise);
}

// The file has lines such as XDG_DOWNLOAD_DIR="$HOME/Downloads", whose value may also be an absolute path.
std::optional<fs::path> configured_downloads_folder() {
    const auto config = roaming_app_data_folder();
    if (!config) return std::nullopt;
    const std::string settings = read_file(*config / "user-dirs.dirs").value_or("");
    for (std::string_view line : split(settings, "\n")) {
        line = trim(line);
        if (!consume_prefix(line, "XDG_DOWNLOAD_DIR=\"") || !line.ends_with('"')) continue;
        line.remove_suffix(1);
        if (consume_prefix(line, "$HOME/") && !line.empty()) return below_home(line);
        if (line.starts_with('/')) return line;
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> local_app_data_folder() {
    return base_folder("XDG_DATA_HOME", ".local/share");
}

std::optional<fs::path> roaming_app_data_folder() {
    return base_folder("XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> profile_folder() {
    if (auto home = get_env_path("HOME"); home && !home->empty()) return home;
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, std::size_t{16} * 1024> storage;
    ::getpwuid_r(::getuid(), &entry, storage.data(), storage.size(), &found);
    if (!found || !found->pw_dir || found->pw_dir[0] == '\0') return std::nullopt;
    return found->pw_dir;
}

std::optional<fs::path> downloads_folder() {
    if (auto folder = configured_downloads_folder()) return folder;
    return below_home("Downloads");
}

}  // namespace hl::platform
