#include "hl-platform/known_folders.h"

#include <shlobj.h>

#include "hl-base/scope_exit.h"

namespace hl::platform {
namespace {

namespace fs = std::filesystem;

// A folder that the user removed is still named, as on Linux: whoever writes there creates it.
std::optional<fs::path> known_folder(const KNOWNFOLDERID& id) {
    wchar_t* path = nullptr;
    const ScopeExit release([&] { ::CoTaskMemFree(path); });
    if (FAILED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) return std::nullopt;
    return path;
}

}  // namespace

std::optional<fs::path> local_app_data_folder() {
    return known_folder(FOLDERID_LocalAppData);
}

std::optional<fs::path> roaming_app_data_folder() {
    return known_folder(FOLDERID_RoamingAppData);
}

std::optional<fs::path> profile_folder() {
    return known_folder(FOLDERID_Profile);
}

std::optional<fs::path> downloads_folder() {
    return known_folder(FOLDERID_Downloads);
}

}  // namespace hl::platform
