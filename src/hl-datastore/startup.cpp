#include "hl-datastore/startup.h"

#include <algorithm>
#include <utility>

#include "hl-datastore/key_value.h"
#include "hl-datastore/legacy_import.h"
#include "hl-datastore/log_targets.h"
#include "hl-datastore/orphaned_log.h"
#include "hl-datastore/read_only.h"
#include "hl-datastore/schema.h"
#include "hl-platform/file.h"
#include "hl-platform/path.h"

namespace hl::datastore {
namespace {

using sqlite::Access;
using sqlite::Connection;
using sqlite::Transaction;

// "pending" when the folder recovery has found that the legacy import is still owed.
constexpr std::string_view kRecoveryKey = "windows_python_recovery";

auto described_as(std::string_view text) {
    return [text](const auto& cause) { return fmt::format("{}: {}", text, cause); };
}

// Served read-only, the store would answer every write with an error.
Result<Connection> writable(Connection connection, const std::filesystem::path& path) {
    if (!connection.is_read_only()) return connection;
    const auto refused = platform::File::open(path, platform::OpenMode::Update);
    return fail("Failed to create datastore: {} cannot be written{}", path,
                refused ? std::string() : fmt::format(": {}", refused.error()));
}

Result<Connection> open_in_mode(DatastoreOpenMode mode, const std::filesystem::path& path) {
    switch (mode) {
        case DatastoreOpenMode::Memory:
            return Connection::open(":memory:", Access::Create)
                .map_error(described_as("Failed to create in-memory datastore"));
        case DatastoreOpenMode::File:
            if (auto refused = refuse_orphaned_log(path); !refused) {
                return fail("Failed to create datastore: {}", refused.error());
            }
            return Connection::open(path, Access::Create)
                .map_error(described_as("Failed to create datastore"))
                .and_then([&](Connection connection) { return writable(std::move(connection), path); });
        case DatastoreOpenMode::ReadOnly:
            return open_read_only(path).map_error(described_as("Failed to open datastore read-only"));
        case DatastoreOpenMode::Reader: break;
    }
    return Connection::open(path, Access::ReadOnly)
        .map_error(described_as("Failed to open datastore reader"));
}

// The first read of the file. A program that holds it in exclusive locking mode lets nobody read it. Nothing
// has been written, so a stop may end the wait. The wait is no fault: the store opens once that program is
// done.
Result<std::string> enter_wal_mode(Connection& connection, StopPause& waits, StartWaitNotice& notice) {
    std::string journal_mode;
    const auto entered = wait_out_other_programs(connection, waits, notice, [&]() -> sqlite::SqlResult<> {
        HL_TRY_ASSIGN(journal_mode, connection.query_value<std::string>("PRAGMA journal_mode = WAL"));
        return {};
    });
    if (!entered) return fail("gave up waiting for another program to let go of the database");
    HL_TRY(entered->map_error(described_as("Failed to query journal_mode")));
    return journal_mode;
}

// A migration and an import write, and another program may hold the write lock, as a database browser does
// while a change is open in it: met there, it would fail the start after the busy timeout. Before them
// nothing is written, so the wait may end with a stop.
Result<> wait_for_write_lock(Connection& connection, StopPause& waits, StartWaitNotice& notice) {
    const auto taken = wait_out_other_programs(
        connection, waits, notice, [&] { return connection.execute_batch("BEGIN IMMEDIATE; ROLLBACK"); });
    if (!taken) return fail("gave up waiting for another program to let go of the database");
    return taken->map_error(described_as("Failed to start a transaction"));
}

Result<DatastoreInstance> load_store(Connection& connection, Migration migration) {
    return migrate_schema(connection, migration).map_error(described_as("Failed to load the datastore"));
}

Result<> run_legacy_import(DatastoreInstance& store, const DatastoreOptions& options, bool is_owed) {
    auto transaction = Transaction::begin(store.connection(), Transaction::Kind::Immediate);
    if (!transaction) {
        return fail("Unable to start immediate transaction on SQLite database! {}", transaction.error());
    }
    const bool force = options.force_legacy_import || is_owed;
    if (import_legacy_if_new(store, options.legacy_db_path, force) == LegacyImportOutcome::Failed) {
        kWorkerLog.error("Failed to do legacy import (rolling back): ()");
    } else if (const auto marked =
                   is_owed ? insert_value(store.connection(), kRecoveryKey, "done") : DatastoreResponse<>();
               !marked) {
        kWorkerLog.error("Failed to mark windows_python_recovery done (rolling back legacy import): {}",
                         marked.error());
    } else if (const auto committed = transaction->commit(); !committed) {
        kWorkerLog.error("Failed to commit legacy import transaction: {}", committed.error());
    }
    return {};
}

}  // namespace

void StartWaitNotice::tell() {
    if (std::exchange(told, true)) return;
    kWorkerLog.warn("Waiting for another program to let go of {}", path);
    if (on_lock_wait) on_lock_wait();
}

std::optional<sqlite::SqlResult<>> wait_out_other_programs(Connection& connection, StopPause& waits,
                                                           StartWaitNotice& notice,
                                                           FunctionRef<sqlite::SqlResult<>()> attempt) {
    const std::chrono::milliseconds busy_timeout = connection.busy_timeout();
    connection.set_busy_timeout(std::min(kFirstLockTry, busy_timeout));
    for (bool told = false;; told = true) {
        auto outcome = attempt();
        connection.set_busy_timeout(busy_timeout);
        if (outcome || !outcome.error().is_busy()) return outcome;
        // Most locks are let go of within the short try, so the next follows at once.
        if (!told) {
            notice.tell();
        } else if (!waits.pause(kPauseBetweenLockTries)) {
            return std::nullopt;
        }
    }
}

Result<Connection> open_connection(DatastoreOpenMode mode, const std::filesystem::path& path,
                                   StopPause& waits, StartWaitNotice& notice) {
    HL_TRY_ASSIGN(Connection connection, open_in_mode(mode, path));
    connection.give_up_waiting_on(&waits);
    if (!is_writable(mode)) return connection;

    HL_TRY_ASSIGN(const auto journal_mode, enter_wal_mode(connection, waits, notice));
    if (mode == DatastoreOpenMode::File && journal_mode != "wal") {
        kWorkerLog.warn("Failed to enable WAL (journal_mode={}), continuing without it", journal_mode);
    }
    HL_TRY(connection.execute_batch("PRAGMA synchronous = FULL")
               .map_error(described_as("Failed to set synchronous=FULL")));
    return connection;
}

Result<DatastoreInstance> prepare_store(Connection& connection, DatastoreOpenMode mode,
                                        const DatastoreOptions& options, StopPause& waits,
                                        StartWaitNotice& notice) {
    if (is_writable(mode)) HL_TRY(wait_for_write_lock(connection, waits, notice));
    HL_TRY_ASSIGN(auto store,
                  load_store(connection, is_writable(mode) ? Migration::Allowed : Migration::NotAllowed));
    if (!options.legacy_import) return store;

    const bool is_owed = is_writable(mode) && get_value(connection, kRecoveryKey).value_or("") == "pending";
    HL_TRY(run_legacy_import(store, options, is_owed));
    // After a rollback the cache would hold buckets that the database has not.
    return load_store(connection, Migration::NotAllowed);
}

}  // namespace hl::datastore
