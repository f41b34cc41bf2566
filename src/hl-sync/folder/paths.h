// Paths inside the sync folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hl::sync {

// A device's staging database, and the name that older versions gave it.
inline constexpr std::string_view kStagingName = "sync.db";
inline constexpr std::string_view kLegacyStagingName = "test.db";

[[nodiscard]] bool has_db_extension(const std::filesystem::path& path);
// The same, for a file that exists.
[[nodiscard]] bool is_db_file(const std::filesystem::path& path);

// Such folders belong to the tool that replicates the sync folder.
[[nodiscard]] bool is_hidden(const std::filesystem::path& path);

// The last component; none when there is none or it is not valid Unicode.
[[nodiscard]] std::optional<std::string> name_of(const std::filesystem::path& path);

// In bytes; none unless it is a file.
[[nodiscard]] std::optional<std::uint64_t> size_of(const std::filesystem::path& path);

// What follows `folder` in `path`, going by their components and not by the file system. None when `path`
// does not begin with it.
[[nodiscard]] std::optional<std::filesystem::path> path_below(const std::filesystem::path& folder,
                                                              const std::filesystem::path& path);

// For messages: ["a", "b"].
[[nodiscard]] std::string quoted_list(std::span<const std::string> texts);
[[nodiscard]] std::string quoted_list(std::span<const std::filesystem::path> paths);

}  // namespace hl::sync
