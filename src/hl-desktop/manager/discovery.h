// Which modules there are, and how they are to be started.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hl-desktop/manager/manager_options.h"

namespace hl::desktop {

inline constexpr const char* kNotifyModule = "hl-notify";

struct ModuleProgram {
    std::filesystem::path path;
    // None when nothing is configured, which is not the same as an empty list.
    std::optional<std::vector<std::string>> args;
};

// By name. Of two programs with one name, the one that is searched first counts. Whatever cannot be read is
// passed over.
[[nodiscard]] std::map<std::string, ModuleProgram> discover_modules(const ManagerOptions& options);

// The names to start, in order. The notification service goes by its switch rather than by the list, and
// comes last.
[[nodiscard]] std::vector<std::string> autostart_modules(const ManagerOptions& options,
                                                         bool notify_discovered);

}  // namespace hl::desktop
