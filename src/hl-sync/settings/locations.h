// Where hl-sync finds things. All but the sync folder depend on the stored profile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/result.h"

namespace hl::sync {

// Also the name of its folders, of its log files and of its lock.
inline constexpr std::string_view kProgramName = "hl-sync";

// The option, else the environment's value, else "testing" for the flag, else "default". An empty text counts
// as none.
[[nodiscard]] std::string choose_profile_name(const std::optional<std::string>& option, bool testing,
                                              const std::optional<std::string>& from_environment);

// The folder that the option, else HL_SYNC_DIR, names; none when neither does. A relative one is refused
// whichever names it, with "Sync dir must be absolute": it would change with the folder we were started in.
[[nodiscard]] Result<std::optional<std::filesystem::path>> chosen_sync_dir(
    const std::optional<std::filesystem::path>& option);

// The chosen folder, else "HoralogSync" in the user's folder. It need not exist.
[[nodiscard]] Result<std::filesystem::path> resolve_sync_dir(
    const std::optional<std::filesystem::path>& option);

// The folder of hl-sync's own configuration. Only the first creates it.
[[nodiscard]] Result<std::filesystem::path> sync_config_dir();
[[nodiscard]] Result<std::filesystem::path> find_sync_config_dir();

// These belong to the server, so they are only looked up. None when the system has no folder for application
// data.
[[nodiscard]] std::optional<std::filesystem::path> find_server_data_dir();
[[nodiscard]] std::optional<std::filesystem::path> server_config_path();

}  // namespace hl::sync
