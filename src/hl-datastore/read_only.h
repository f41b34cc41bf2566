// Reading a database that belongs to someone else, without a lock and without leaving files beside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "hl-datastore/datastore.h"
#include "hl-datastore/sqlite.h"

namespace hl::datastore {

// The URI under which SQLite takes the file for one that never changes, and so ignores its write-ahead log.
[[nodiscard]] std::string read_only_uri(std::string_view path);

[[nodiscard]] sqlite::SqlResult<sqlite::Connection> open_read_only(const std::filesystem::path& path);

// Starts a worker in the mode `ReadOnly`. `OldDbVersion` means a database of a version that this program does
// not read; any other error, a file that cannot be read at all.
[[nodiscard]] DatastoreResponse<DatastoreHandle> open_readonly_checked(const std::filesystem::path& path);

}  // namespace hl::datastore
