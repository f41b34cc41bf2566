// What the file of a database says of its last close, also without its write-ahead log.
#pragma once

#include <filesystem>
#include <string_view>

#include "hl-datastore/sqlite.h"

namespace hl::datastore {

// A writable store says "open" in the file itself from its start on, and "closed" only once all that it wrote
// is in the file. A file that says "open" and has no log beside it lacks its last commits, which are in that
// log; served alone, it would lose them, and the log put back later would be replayed over other writes. A
// file without the mark, as one written by an older version, was closed.

// Its row in `key_value`, which lists it among the markers, not the settings.
inline constexpr std::string_view kCloseMarkKey = "database_state";

// Writes "open" and checkpoints it into the file at once; to be called before any other connection reads the
// file, since a reader holds the checkpoint back. From then on the log stays beside the file when the
// connection closes, also after a failure: SQLite's own close would otherwise remove it and leave a file that
// says "open" without it. A failure is told in the log; the store is served all the same.
void mark_open(sqlite::Connection& connection);

// Checkpoints all that was committed into the file; only when that is whole, writes "closed" and checkpoints
// it too, and lets the log go on close. Before the mark is written the file holds every commit, so that it
// never says "closed" while a commit is only in the log.
void mark_closed(sqlite::Connection& connection);

// Leaves the whole database in its one file, which may then be copied. True when nothing was left behind.
[[nodiscard]] bool checkpoint(sqlite::Connection& connection);

// For a connection that writes `database` beside the store's own, or before it; to be called before it first
// reads. Where the database says "open" and its log is beside it, as after a kill, the log stays on close: as
// the last connection, it would remove it otherwise, and the file would then be refused, though it lacks
// nothing. Elsewhere SQLite removes the log as usual; one that it creates for a file without its log goes
// again, so that the file is still refused.
void keep_log_if_marked_open(sqlite::Connection& connection, const std::filesystem::path& database);

// Whether the file alone says "open". It is read without its log and without a lock, and nothing is
// created beside it; a file that cannot be read says nothing.
[[nodiscard]] bool is_marked_open(const std::filesystem::path& database);

// For a whole copy of a database: what it holds was committed, whatever the source said.
[[nodiscard]] sqlite::SqlResult<> clear_open_mark(sqlite::Connection& copy);

}  // namespace hl::datastore
