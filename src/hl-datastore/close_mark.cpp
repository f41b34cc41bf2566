/*
 * Keeps one row of key_value that tells whether the database was closed, and uses checkpoints to
 * bring it from the write-ahead log into the file. mark_open and mark_closed bracket the life of a
 * writable store, and the order of their steps decides what the file says after a failure. The
 * other functions read the mark through says_open, or delete it from a copy.
 */
#include "hl-datastore/close_mark.h"

#include "hl-datastore/key_value.h"
#include "hl-datastore/log_targets.h"
#include "hl-datastore/read_only.h"
#include "hl-platform/file_system.h"

namespace hl::datastore {
namespace {

constexpr std::string_view kOpen = "open";
constexpr std::string_view kClosed = "closed";

// A missing row, another value and a failed query all count as not open.
bool says_open(sqlite::Connection& connection) {
    const auto state =
        connection.query_optional<std::string>("SELECT value FROM key_value WHERE key = ?1", kCloseMarkKey);
    return state && *state == kOpen;
}

}  // namespace

bool checkpoint(sqlite::Connection& connection) {
    std::int64_t busy = 0;
    std::int64_t log = 0;
    std::int64_t checkpointed = 0;
    const auto ran = connection.query_row("PRAGMA wal_checkpoint(TRUNCATE)").and_then([&](const auto& row) {
        return row.read_row(busy, log, checkpointed);
    });
    if (!ran) {
        kWorkerLog.warn("WAL checkpoint failed: {}", ran.error());
        return false;
    }
    if (busy != 0 || checkpointed != log) {
        kWorkerLog.warn("WAL checkpoint incomplete (busy={}, log={}, checkpointed={})", busy, log,
                        checkpointed);
        return false;
    }
    kWorkerLog.debug("Checkpointed WAL");
    return true;
}

void mark_open(sqlite::Connection& connection) {
    connection.keep_log_on_close(true);
    if (const auto marked = insert_value(connection, kCloseMarkKey, kOpen); !marked) {
        kWorkerLog.warn("Failed to mark the database open: {}", marked.error());
        return;
    }
    static_cast<void>(checkpoint(connection));
}

void mark_closed(sqlite::Connection& connection) {
    // Returning here leaves "open" in place and the log kept on close, so the commits still in it
    // are not lost.
    if (!checkpoint(connection)) return;
    if (const auto marked = insert_value(connection, kCloseMarkKey, kClosed); !marked) {
        kWorkerLog.warn("Failed to mark the database closed: {}", marked.error());
        return;
    }
    // The mark is committed, and the file holds everything else: without the log it lacks only the mark.
    connection.keep_log_on_close(false);
    static_cast<void>(checkpoint(connection));
}

// Looks for the log beside the file that a link leads to. Its existence is tested before the mark
// is read, since that read can make SQLite create a log.
void keep_log_if_marked_open(sqlite::Connection& connection, const std::filesystem::path& database) {
    std::filesystem::path log = platform::follow_links(database);
    log += "-wal";
    // Read through the connection, the mark is what the file will say once SQLite has checkpointed the log.
    if (platform::path_exists(log) && says_open(connection)) connection.keep_log_on_close(true);
}

bool is_marked_open(const std::filesystem::path& database) {
    auto connection = open_read_only(database);
    return connection && says_open(*connection);
}

sqlite::SqlResult<> clear_open_mark(sqlite::Connection& copy) {
    HL_TRY_ASSIGN(const bool has_table, has_key_value_table(copy));
    // Deleting from a missing table would be an error, whereas a copy without the table simply has
    // no mark.
    if (!has_table) return {};
    return copy.execute("DELETE FROM key_value WHERE key = ?1", kCloseMarkKey).map([](std::int64_t) {});
}

}  // namespace hl::datastore
