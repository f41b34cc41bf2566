// Where a profile keeps its files: <local application data>/<app folder>/<sub-folder>.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hl::server {

// The sub-folder with the server's configuration, device identifier and database.
inline constexpr std::string_view kServerDirName = "hl-server";

// True for "testing" while its files still lie in the default profile's folder, under names with "-testing".
// The second form searches the given roots in place of the local and the roaming application data.
[[nodiscard]] bool uses_legacy_testing_names(std::string_view profile);
[[nodiscard]] bool uses_legacy_testing_names(std::string_view profile,
                                             std::span<const std::filesystem::path> roots);

// The app folder: "horalog" or "horalog-<profile>".
[[nodiscard]] std::string profile_dir_name(std::string_view profile);

// "config.toml" and "sqlite.db", each with "-testing" in the older testing layout.
[[nodiscard]] std::string_view server_config_file_name(std::string_view profile);
[[nodiscard]] std::string_view database_file_name(std::string_view profile);

// <root>/<app>/<sub>, created. The first call for a folder brings over a copy that lies under the roaming
// application data (see misplaced_dir.h), and gives that copy when it cannot be moved. A folder that cannot
// be created is a fatal stop. Any thread may call it.
[[nodiscard]] std::filesystem::path resolve_app_dir(const std::filesystem::path& root, std::string_view app,
                                                    std::string_view sub);

// The same folder for readers: whichever copy is the one to use, with nothing created or moved.
[[nodiscard]] std::filesystem::path find_module_dir(const std::filesystem::path& root, std::string_view app,
                                                    std::string_view sub);

// Whether this process has brought a database of the default profile over from the roaming application data.
[[nodiscard]] bool default_dir_migrated();

// The server's data folder, created; the first form is for the stored profile. None when the system has no
// folder for application data.
[[nodiscard]] std::optional<std::filesystem::path> server_data_dir();
[[nodiscard]] std::optional<std::filesystem::path> server_data_dir_for(std::string_view profile);

// The profile's database, in the folder that the migration has settled on. None when the system has no folder
// for application data.
[[nodiscard]] std::optional<std::filesystem::path> database_file_path(std::string_view profile);

// Where the profile's database belongs before the folder migration has had its say; nothing is created or
// moved. None when the system has no folder for application data.
[[nodiscard]] std::optional<std::filesystem::path> database_target_path(std::string_view profile);

// The stored profile's log folder for a module, created; that failing is a fatal stop.
[[nodiscard]] std::optional<std::filesystem::path> module_log_dir(std::string_view module);

}  // namespace hl::server
