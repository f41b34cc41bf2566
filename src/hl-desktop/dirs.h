// The desktop's own folders, for the `current_profile`.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hl::desktop {

// "horalog" or "horalog-<profile>". Unlike the server, the desktop shares the default folder with "testing".
[[nodiscard]] std::string app_dir_name();

// Each creates the file's folder; a folder that cannot be had is a fatal stop.
[[nodiscard]] std::filesystem::path log_file_path();
[[nodiscard]] std::filesystem::path config_path();

// The folder for lock files.
[[nodiscard]] std::filesystem::path runtime_dir();

// Where installers put modules; empty without the variable USERNAME.
[[nodiscard]] std::vector<std::filesystem::path> default_discovery_paths();

// The folder of the running program, or of `executable`, and its parent too when it is named "hl-desktop".
[[nodiscard]] std::vector<std::filesystem::path> module_dirs();
[[nodiscard]] std::vector<std::filesystem::path> module_dirs(const std::filesystem::path& executable);

}  // namespace hl::desktop
