// The layout of the database file and its versions, which SQLite's header field `user_version` counts.
#pragma once

#include <cstdint>
#include <string>

#include "hl-datastore/error.h"
#include "hl-datastore/instance.h"
#include "hl-datastore/sqlite.h"

namespace hl::datastore {

enum class Migration { Allowed, NotAllowed };

// Brings the database to the newest version, or else checks that it can be read as it is, and loads its
// buckets. Each version is a transaction of its own, so none may be open when migration is allowed.
[[nodiscard]] DatastoreResponse<DatastoreInstance> migrate_schema(sqlite::Connection& connection,
                                                                  Migration migration);

[[nodiscard]] sqlite::SqlResult<std::int32_t> read_user_version(sqlite::Connection& connection);

// Dates a database by its tables, since one restored from a dump has lost its `user_version`. 0 without them.
[[nodiscard]] std::int32_t infer_schema_version(sqlite::Connection& connection);

// Whether a database of this version can be read without migrating it, and the sentence for one that cannot.
[[nodiscard]] bool is_readable_version(std::int32_t version);
[[nodiscard]] std::string describe_version_mismatch(std::int32_t version);

}  // namespace hl::datastore
