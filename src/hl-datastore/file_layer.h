// The layer through which SQLite reaches files.
#pragma once

struct sqlite3_vfs;

namespace hl::datastore::sqlite {

// Makes the system's file layer, with one change, the default of this process; it is safe to call more than
// once and from any thread, and a connection opened before the first call goes without it. The change: SQLite
// grows the index of a database's write-ahead log (the file "<name>-shm") by a byte in each page and maps it,
// which leaves holes on a file system with blocks smaller than a page, and its first write into a hole that a
// full disk cannot fill would end the process with a signal. Each page now gets its place on the disk before
// SQLite writes into it; where the disk has no room, the statement fails with SQLITE_FULL instead.
void use_own_file_layer();

// The same change over another layer, registered under `name` but not as the default, for a connection that
// names it ("file:<path>?vfs=<name>"), such as a test's that breaks the files underneath. It lives as long as
// the process, and `below` must too.
sqlite3_vfs& guard_file_layer(sqlite3_vfs& below, const char* name);

}  // namespace hl::datastore::sqlite
