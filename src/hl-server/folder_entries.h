// Questions about what a folder holds. One that cannot be listed holds nothing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hl::server {

// What a migration appends to a folder's name: for the copy under way, the target's earlier content, and the
// original once it has been copied.
inline constexpr std::string_view kStagingInfix = ".migrating-";
inline constexpr std::string_view kPreMigrationInfix = ".pre-migration-";
inline constexpr std::string_view kMigratedInfix = ".migrated-";

// The last component, made valid Unicode.
[[nodiscard]] std::string own_name(const std::filesystem::path& path);

// The path with `text` appended to its last component.
[[nodiscard]] std::filesystem::path sibling_path(std::filesystem::path path, std::string_view text);

// Neither a folder nor a link.
[[nodiscard]] bool is_plain_file(const std::filesystem::path& path);

[[nodiscard]] std::vector<std::filesystem::path> entries_of(const std::filesystem::path& folder);

// These pass over what migrations have left.
[[nodiscard]] std::vector<std::filesystem::path> database_files(const std::filesystem::path& folder);
[[nodiscard]] bool has_database_file(const std::filesystem::path& folder);
[[nodiscard]] bool folder_has_entries(const std::filesystem::path& folder);

}  // namespace hl::server
