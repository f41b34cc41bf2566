// Moves a folder to another place without ever putting a half-copied one in use, and without deleting
// anything.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "hl-base/log.h"
#include "hl-platform/file.h"

namespace hl::server {

inline constexpr log::Target kDirsLog{"hl_server::dirs"};

// An empty file in a folder that a migration has filled: its history has been chosen for good.
inline constexpr std::string_view kSelectedMarkerName = ".windows-recovery-selected";

// Copies one regular file to a new path.
using FileCopier =
    std::function<platform::IoResult<>(const std::filesystem::path& from, const std::filesystem::path& to)>;

[[nodiscard]] platform::IoResult<> plain_file_copy(const std::filesystem::path& from,
                                                   const std::filesystem::path& to);

// The local time and a UUID.
[[nodiscard]] std::string migration_stamp();

// `path` with `prefix` and `suffix` appended to its name, and "-2", "-3", ... while that name is taken.
[[nodiscard]] std::filesystem::path unique_sibling_path(const std::filesystem::path& path,
                                                        std::string_view prefix, std::string_view suffix);

// Keeps other processes from migrating or recovering the folder until the file is closed. Waits without
// limit.
[[nodiscard]] platform::IoResult<platform::File> acquire_migration_lock(const std::filesystem::path& folder);

// Puts a verified copy of `misplaced` at `target`, renames both originals, and leaves a recovery record that
// names them. After a failure both are as they were. The caller holds the target's migration lock. The
// databases of both folders are locked until the copy is verified (database_lock.h), and a database that
// another holds, or that has a second name, fails the migration.
[[nodiscard]] platform::IoResult<> migrate_folder(const std::filesystem::path& target,
                                                  const std::filesystem::path& misplaced,
                                                  const FileCopier& copy);

}  // namespace hl::server
