// What a worker does before it serves its first request. An error is the reason why it never will.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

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

// The first try to read a file that another program may hold: most locks are let go of by then, and one that
// is not may be held for hours, which whoever waits is to hear of at once.
inline constexpr std::chrono::milliseconds kFirstLockTry{250};

// A writable one has a write-ahead log, and each of its commits is on the disk when it returns. It gives up
// waiting for locks on `waits` (`Connection::give_up_waiting_on`), and calls `on_lock_wait`, where there is
// one, when it begins to wait for another program.
[[nodiscard]] Result<sqlite::Connection> open_connection(DatastoreOpenMode mode,
                                                         const std::filesystem::path& path, StopPause& waits,
                                                         const std::function<void()>& on_lock_wait = {});

// Migrates the schema where the mode allows it, and runs the legacy import if the options ask for it. A
// failed import is rolled back and is no error.
[[nodiscard]] Result<DatastoreInstance> prepare_store(sqlite::Connection& connection, DatastoreOpenMode mode,
                                                      const DatastoreOptions& options);

}  // namespace hl::datastore
