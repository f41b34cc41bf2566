// SQLite's own check of a file for damage.
#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "hl-datastore/sqlite.h"

namespace hl::datastore {

// True for a sound database, false for a file that cannot be read or is no SQLite database at all. The error
// says what is wrong with a database that is damaged.
[[nodiscard]] Result<bool> check_database_file(const std::filesystem::path& path);

// The first line of the verdict on an open database, which is "ok" for a sound one.
[[nodiscard]] sqlite::SqlResult<std::string> quick_check_verdict(sqlite::Connection& connection);

// Up to 20 problems of the file, found on a read-only connection; none when it is sound.
[[nodiscard]] sqlite::SqlResult<std::vector<std::string>> run_quick_check(const std::filesystem::path& path,
                                                                          const std::stop_token& stop = {});

// Logs the outcome of `run_quick_check` from a thread of its own. When it is stopped midway, it is silent.
[[nodiscard]] std::jthread start_background_check(std::filesystem::path path);

}  // namespace hl::datastore
