// What the log set-ups of the three programs have in common.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/log.h"
#include "hl-platform/io_error.h"

namespace hl::program {

inline constexpr std::uint64_t kMaxLogSize = std::uint64_t{32} * 1024 * 1024;

// <local application data>/<app_dir>/Logs/<module>, which is not created. None when the system has no folder
// for application data.
[[nodiscard]] std::optional<std::filesystem::path> log_dir(std::string_view app_dir, std::string_view module);

// Renames a file of more than `limit` bytes to "<stem>.<local time>.log" and deletes all but the five newest
// "<stem>.*.log". A smaller or missing file is left alone.
[[nodiscard]] platform::IoResult<> rotate_log_file(const std::filesystem::path& file,
                                                   std::uint64_t limit = kMaxLogSize);

// The local time now as log lines show it: 2025-03-01 14:05:09.
[[nodiscard]] std::string log_time_stamp();

// The level's name inside a terminal colour sequence.
[[nodiscard]] std::string colored_level_name(log::Level level);

}  // namespace hl::program
