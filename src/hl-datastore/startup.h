// What a worker does before it serves its first request. An error is the reason why it never will.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "hl-base/function_ref.h"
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

// The first try at a lock that another program may hold: most locks are let go of by then, and one that
// is not may be held for hours, which whoever waits is to hear of at once.
inline constexpr std::chrono::milliseconds kFirstLockTry{250};

// Tells, once for each worker, that its start waits for another program that holds the file: in the log, and
// to `on_lock_wait`, where there is one. Such a program may hold it for hours, and tells nobody when it lets
// go.
struct StartWaitNotice {
    const std::filesystem::path& path;
    const std::function<void()>& on_lock_wait;
    bool told = false;

    void tell();
};

// Runs `attempt` until it no longer meets a lock that another program holds, and gives its last outcome; none
// once `waits` gives up. The first try is short, so that whoever waits for the store hears of that program
// at once. For a step that leaves nothing uncommitted when it fails, since a stop may end the wait.
[[nodiscard]] std::optional<sqlite::SqlResult<>> wait_out_other_programs(
    sqlite::Connection& connection, StopPause& waits, StartWaitNotice& notice,
    FunctionRef<sqlite::SqlResult<>()> attempt);

// A writable one has a write-ahead log, and each of its commits is on the disk when it returns. It gives up
// waiting for locks on `waits` (`Connection::give_up_waiting_on`), and tells `notice` when it begins to wait
// for another program.
[[nodiscard]] Result<sqlite::Connection> open_connection(DatastoreOpenMode mode,
                                                         const std::filesystem::path& path, StopPause& waits,
                                                         StartWaitNotice& notice);

// Migrates the schema where the mode allows it, and runs the legacy import if the options ask for it. A
// failed import is rolled back and is no error. Where it may write, it first waits for another program that
// holds the write lock, as `open_connection` does.
[[nodiscard]] Result<DatastoreInstance> prepare_store(sqlite::Connection& connection, DatastoreOpenMode mode,
                                                      const DatastoreOptions& options, StopPause& waits,
                                                      StartWaitNotice& notice);

}  // namespace hl::datastore
