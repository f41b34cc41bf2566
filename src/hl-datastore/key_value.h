// The table of settings and markers.
#pragma once

#include <string>
#include <string_view>

#include "hl-datastore/datastore.h"
#include "hl-datastore/sqlite.h"

namespace hl::datastore {

// `NoSuchKey` when there is none.
[[nodiscard]] DatastoreResponse<std::string> get_value(sqlite::Connection& connection, std::string_view key);

// Settings only: a marker is left out even when it matches.
[[nodiscard]] DatastoreResponse<KeyValues> get_values_like(sqlite::Connection& connection,
                                                           std::string_view pattern);

[[nodiscard]] DatastoreResponse<> insert_value(sqlite::Connection& connection, std::string_view key,
                                               std::string_view value);

// Sets one member of the JSON object under `key`; anything else there gives way to a new object.
[[nodiscard]] DatastoreResponse<> insert_value_field(sqlite::Connection& connection, std::string_view key,
                                                     std::string_view member, json::Value value);

[[nodiscard]] DatastoreResponse<> delete_value(sqlite::Connection& connection, std::string_view key);

}  // namespace hl::datastore
