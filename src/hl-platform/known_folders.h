// The current user's folders. Each is none when the system cannot name it; none is created here.
#pragma once

#include <filesystem>
#include <optional>

namespace hl::platform {

// On Linux $XDG_DATA_HOME, else ~/.local/share.
[[nodiscard]] std::optional<std::filesystem::path> local_app_data_folder();

// On Linux $XDG_CONFIG_HOME, else ~/.config.
[[nodiscard]] std::optional<std::filesystem::path> roaming_app_data_folder();

// On Linux $HOME.
[[nodiscard]] std::optional<std::filesystem::path> profile_folder();

// On Linux the XDG download folder, else ~/Downloads.
[[nodiscard]] std::optional<std::filesystem::path> downloads_folder();

}  // namespace hl::platform
