/*
 * Reads and writes rows of the `key_value` table over a connection that the caller provides.
 * Failures are turned into datastore errors, and a missing key has a kind of its own so that
 * callers can tell it from a failed query. `insert_value_field` builds on `get_value` and
 * `insert_value`: it reads the stored JSON, changes one member and writes the whole text back.
 */
#include "hl-datastore/key_value.h"

namespace hl::datastore {
namespace {

constexpr std::string_view kSettingsPrefix = "settings.";

}  // namespace

DatastoreResponse<std::string> get_value(sqlite::Connection& connection, std::string_view key) {
    HL_TRY_ASSIGN(auto row, connection.prepare("SELECT value FROM key_value WHERE key = ?1")
                                .map_error(failed_to("prepare get_value SQL statement")));
    const auto found = row.bind(key).step();
    // A step that succeeds without a row means that the key is absent. A failed step or an
    // unreadable value goes on to the internal error below.
    if (found && !*found) return fail(DatastoreError{DatastoreError::Kind::NoSuchKey, std::string(key)});
    std::string value;
    if (!found || !row.read_row(value)) return fail(internal_error("Get value query failed for key {}", key));
    return value;
}

DatastoreResponse<KeyValues> get_values_like(sqlite::Connection& connection, std::string_view pattern) {
    HL_TRY_ASSIGN(auto rows, connection.prepare("SELECT key, value FROM key_value WHERE key LIKE ?1")
                                 .map_error(failed_to("prepare get_value SQL statement")));
    KeyValues settings;
    const auto collected = rows.bind(pattern).for_each_row([&]() -> sqlite::SqlResult<> {
        std::string key;
        std::string value;
        HL_TRY(rows.read_row(key, value));
        // LIKE has wildcards and by default ignores ASCII case, so the prefix is tested exactly
        // here: the pattern "%" also matches the marker `windows_python_recovery`, which is
        // dropped.
        if (key.starts_with(kSettingsPrefix)) settings.emplace(std::move(key), std::move(value));
        return {};
    });
    if (!collected) return fail(internal_error("Failed to get settings"));
    return settings;
}

DatastoreResponse<> insert_value(sqlite::Connection& connection, std::string_view key,
                                 std::string_view value) {
    HL_TRY_ASSIGN(
        auto insert,
        connection.prepare("INSERT OR REPLACE INTO key_value(key, value, last_modified) VALUES (?1, ?2, ?3)")
            .map_error(failed_to("prepare insert_value SQL statement")));
    const auto inserted = insert.bind(key, value, Timestamp::now().unix_seconds()).run();
    if (!inserted)
        return fail(internal_error("Failed to insert key-value pair: {}: {}", key, inserted.error()));
    return {};
}

DatastoreResponse<> insert_value_field(sqlite::Connection& connection, std::string_view key,
                                       std::string_view member, json::Value value) {
    const auto stored = get_value(connection, key);
    // A missing key may pass as an empty object. Any other read error is returned, since the write
    // below would otherwise replace a value that could not be read.
    if (!stored && stored.error().kind != DatastoreError::Kind::NoSuchKey) return fail(stored.error());
    // With {"a":1} stored, setting `b` to 2 writes back both members; a stored text that does not
    // parse as an object is dropped whole.
    json::Object object = json::from_text<json::Object>(stored.value_or("{}")).value_or(json::Object());
    object.set(member, std::move(value));
    return insert_value(connection, key, json::to_text(object));
}

DatastoreResponse<> delete_value(sqlite::Connection& connection, std::string_view key) {
    // Deleting a key that has no row succeeds, as the statement then changes nothing.
    const auto deleted = connection.execute("DELETE FROM key_value WHERE key = ?1", key);
    if (!deleted)
        return fail(internal_error("Failed to delete key-value pair: {}: {}", key, deleted.error()));
    return {};
}

}  // namespace hl::datastore
