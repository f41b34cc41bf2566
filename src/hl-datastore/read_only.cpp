/*
 * Opens a database file through a SQLite URI that declares it immutable. `open_readonly_checked`
 * first reads the version over a connection of its own, and starts a worker only if that version
 * can be read.
 */
#include "hl-datastore/read_only.h"

#include "hl-base/percent.h"
#include "hl-base/text.h"
#include "hl-datastore/schema.h"
#include "hl-platform/path.h"

namespace hl::datastore {
namespace {

DatastoreResponse<std::int32_t> schema_version_of(const std::filesystem::path& path) {
    auto connection = open_read_only(path);
    if (!connection)
        return fail(internal_error("read-only open failed for {}: {}", path, connection.error()));
    const auto version = read_user_version(*connection);
    if (!version) return fail(internal_error("user_version read failed for {}: {}", path, version.error()));
    // SQLite reports zero for a `user_version` that was never set, so the tables have to tell.
    return *version != 0 ? *version : infer_schema_version(*connection);
}

}  // namespace

std::string read_only_uri(std::string_view path) {
    // Escaped first, since a bare `?` or `#` would end the path and a `%` would start an escape.
    std::string location = percent_encode(path, [](char c) { return c == '%' || c == '?' || c == '#'; });
    const std::string slashed = replace_all(location, "\\", "/");
    if (slashed.size() >= 2 && slashed[1] == ':') {
        location = "///" + slashed;
    } else if (slashed.starts_with("//")) {
        location = "//" + slashed;
    }
    return fmt::format("file:{}?mode=ro&immutable=1", location);
}

sqlite::SqlResult<sqlite::Connection> open_read_only(const std::filesystem::path& path) {
    HL_TRY(sqlite::require_regular_file(path));
    return sqlite::Connection::open(platform::path_from_utf8(read_only_uri(platform::path_bytes(path))),
                                    sqlite::Access::ReadOnlyUri);
}

DatastoreResponse<DatastoreHandle> open_readonly_checked(const std::filesystem::path& path) {
    HL_TRY_ASSIGN(const std::int32_t version, schema_version_of(path));
    if (!is_readable_version(version)) {
        return fail(DatastoreError{DatastoreError::Kind::OldDbVersion,
                                   "Tried to open a database with an incompatible database version! " +
                                       describe_version_mismatch(version)});
    }
    return spawn_datastore_worker(DatastoreOpenMode::ReadOnly, path);
}

}  // namespace hl::datastore
