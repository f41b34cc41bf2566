#pragma once

#include <filesystem>

#include "hl-base/log.h"
#include "hl-base/result.h"
#include "hl-desktop/user_config.h"

namespace hl::desktop {

inline constexpr log::Target kAutostartLog{"hl_desktop_lib::autostart"};

// Sets `autostart.enabled` in the configuration file, changing its value alone: the user's comments, keys and
// layout stay. `loaded` stands in for a file that is gone; one that is malformed is left alone. The error is
// the program's own text, to be shown as `log::Lines`.
[[nodiscard]] Result<> write_autostart_enabled(const std::filesystem::path& path, const UserConfig& loaded,
                                               bool enabled);

}  // namespace hl::desktop
