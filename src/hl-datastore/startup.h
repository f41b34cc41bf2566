// What a worker does before it serves its first request. An error is the reason why it never will.
#pragma once

#include <chrono>
#include <filesystem>

#include "hl-base/stop_pause.h"
#include "hl-datastore/datastore.h"
#include "hl-datastore/instance.h"
#include "hl-datastore/sqlite.h"

namespace hl::datastore {

// Between two tries to take a lock that another program holds, after SQLite's own busy handler has waited
// out its timeout: that program tells nobody when it lets go.
inline constexpr std::chrono::seconds kPauseBetweenLockTries{1};

[[nodiscard]] constexpr bool is_writable(DatastoreOpenMode mode) {
    return mode == DatastoreOpenMode::Memory || mode == DatastoreOpenMode::File;
}

// A writable one has a write-ahead log, and each of its commits is on the disk when it returns. It gives up
// waiting for locks on `waits` (`Connection::give_up_waiting_on`).
[[nodiscard]] Result<sqlite::Connection> open_connection(DatastoreOpenMode mode,
                                                         const std::filesystem::path& path, StopPause& waits);

// Migrates the schema where the mode allows it, and runs the legacy import if the options ask for it. A
// failed import is rolled back and is no error.
[[nodiscard]] Result<DatastoreInstance> prepare_store(sqlite::Connection& connection, DatastoreOpenMode mode,
                                                      const DatastoreOptions& options);

}  // namespace hl::datastore
