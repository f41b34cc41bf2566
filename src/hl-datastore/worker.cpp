#include "hl-datastore/worker.h"

#include <system_error>
#include <utility>

#include "hl-datastore/integrity.h"
#include "hl-datastore/log_targets.h"
#include "hl-datastore/startup.h"

namespace hl::datastore {
namespace {

using Clock = std::chrono::steady_clock;

// Tries until it succeeds, and gives the time of that attempt. None when nobody is left to serve, or when
// the worker is to give up waiting. Only a lock that another holds is worth waiting for at the start, and
// `start` is told of it there: any other failure, such as a write-ahead log that cannot be written, would
// never end, and fails the start.
Result<std::optional<Clock::time_point>> begin_transaction(sqlite::Connection& connection,
                                                           DatastoreOpenMode mode, StopPause& waits,
                                                           StartWaitNotice* start) {
    Clock::time_point began;
    const auto attempt = [&] {
        began = Clock::now();
        return connection.execute_batch(is_writable(mode) ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
    };
    do {
        // Nothing is left uncommitted before a transaction, so a wait here may end without loss.
        connection.give_up_waiting_on(&waits);
        const auto begun =
            start ? wait_out_other_programs(connection, waits, *start, attempt) : std::optional(attempt());
        connection.give_up_waiting_on(nullptr);
        if (!begun) break;
        if (*begun) return began;
        if (waits.stop_requested()) break;
        if (start) return fail("Failed to start a transaction: {}", begun->error());
        kWorkerLog.error("Unable to start transaction! {}", begun->error());
    } while (waits.pause(kPauseBetweenLockTries));
    return std::nullopt;
}

// On a full disk SQLite may roll the transaction back by itself, and once any statement has met a damaged
// page it refuses every further write in it, and the COMMIT. Going on would only lose more.
bool is_lost(sqlite::Connection& connection, DatastoreOpenMode mode) {
    if (!connection.in_transaction()) return true;
    return is_writable(mode) && !connection.execute("DELETE FROM key_value WHERE 0");
}

// Tries to commit. A failure where SQLite keeps the transaction, as after a lock that is held elsewhere,
// leaves it open when `may_keep` says so, to be tried again; otherwise the transaction is left in any case,
// and what it held is kept only if the second attempt succeeds.
sqlite::SqlResult<> commit(WorkerState& state, bool may_keep) {
    kWorkerLog.debug("Committing DB! Force commit {}, {} uncommitted events", state.force_commit,
                     state.uncommitted_events);
    sqlite::Connection& connection = state.store.connection();
    auto committed = connection.execute_batch("COMMIT");
    if (committed || !connection.in_transaction() || may_keep) return committed;
    if (connection.execute_batch("COMMIT")) return {};
    static_cast<void>(connection.execute_batch("ROLLBACK"));
    return committed;
}

// Leaves the whole database in its one file, which may then be copied.
void checkpoint(sqlite::Connection& connection) {
    std::int64_t busy = 0;
    std::int64_t log = 0;
    std::int64_t checkpointed = 0;
    const auto ran = connection.query_row("PRAGMA wal_checkpoint(TRUNCATE)").and_then([&](const auto& row) {
        return row.read_row(busy, log, checkpointed);
    });
    if (!ran) {
        kWorkerLog.warn("WAL checkpoint on close failed: {}", ran.error());
    } else if (busy != 0) {
        kWorkerLog.warn("WAL checkpoint on close incomplete (busy={}, log={}, checkpointed={})", busy, log,
                        checkpointed);
    } else {
        kWorkerLog.debug("Checkpointed WAL on close");
    }
}

}  // namespace

DatastoreWorker::DatastoreWorker(DatastoreOpenMode mode, std::filesystem::path path, DatastoreOptions options)
    : mode_(mode), path_(std::move(path)), options_(std::move(options)) {
    try {
        thread_ = std::jthread([this](const std::stop_token& give_up) { run(give_up); });
    } catch (const std::system_error& error) {
        start_failure_ = fmt::format("failed to spawn thread: {}", platform::IoError(error.code()));
        kWorkerLog.error("{}", *start_failure_);
        requests_.close();
        return;
    }
    stop_on_give_up_.emplace(options_.give_up, [thread_stop = thread_.get_stop_source()]() mutable {
        thread_stop.request_stop();
    });
}

DatastoreWorker::~DatastoreWorker() {
    requests_.close();
}

void WorkerState::guard_write() {
    if (write_guard != WriteGuard::None) return;
    if (!transaction_has_written) {
        write_guard = WriteGuard::Transaction;
    } else if (store.connection().execute_batch("SAVEPOINT held_write")) {
        write_guard = WriteGuard::Savepoint;
    }
}

void WorkerState::load_privacy_rules() {
    privacy_rules_fault = load_privacy_filters(privacy_rules, store.connection());
}

void DatastoreWorker::HeldReply::send() const {
    if (channel) channel->send(outcome);
}

Result<> DatastoreWorker::wait_until_open() {
    if (const auto served = await([](WorkerState&) {}, RequestLength::Short); served) return {};
    const std::lock_guard lock(start_failure_mutex_);
    if (start_failure_) return fail(*start_failure_);
    return fail("the datastore worker has ended");
}

DatastoreResponse<> DatastoreWorker::await(DatastoreCommand command, RequestLength length) {
    const auto reply = std::make_shared<ReplyChannel>();
    if (!requests_.send({command, reply, length})) {
        return fail(internal_error("Failed to send request, datastore worker is gone: SendError"));
    }
    if (auto outcome = reply->receive()) return std::move(*outcome);
    return fail(internal_error(
        "Failed to receive response, datastore worker died while handling request: RecvError"));
}

DatastoreResponse<> DatastoreWorker::close() {
    cut_reads_short();
    return await([](WorkerState& state) { state.quit_requested = true; }, RequestLength::Short);
}

// The last reply goes out when the file is closed and the queue refuses requests: its caller counts on both.
void DatastoreWorker::run(const std::stop_token& give_up) {
    const auto last_reply = open_and_serve(give_up);
    if (last_reply) {
        kWorkerLog.info("DB Worker thread finished");
    } else {
        kWorkerLog.error("{}", last_reply.error());
        const std::lock_guard lock(start_failure_mutex_);
        start_failure_ = last_reply.error();
    }
    requests_.close();
    if (postponed_) postponed_->reply->close();
    while (const auto unserved = requests_.try_receive()) unserved->reply->close();
    if (last_reply) last_reply->send();
}

Result<DatastoreWorker::HeldReply> DatastoreWorker::open_and_serve(const std::stop_token& give_up) {
    StopPause waits(give_up);
    // A migration or an import that gives up is rolled back, and nobody has been told that it was done.
    HL_TRY_ASSIGN(auto connection, open_connection(mode_, path_, waits, start_wait_));
    if (mode_ == DatastoreOpenMode::File) integrity_check_ = start_background_check(path_);
    HL_TRY_ASSIGN(auto store, prepare_store(connection, mode_, options_, waits, start_wait_));
    connection.give_up_waiting_on(nullptr);
    WorkerState state{.store = std::move(store), .is_reader = mode_ == DatastoreOpenMode::Reader};
    state.load_privacy_rules();
    // A request that has written must end whole, or fail whole with its transaction.
    connection.cut_reads_short_when([this, &connection] {
        return cuts_reads_short_ && changes_before_request_ == connection.total_changes();
    });

    HeldReply held;
    for (bool first = true; !state.quit_requested; first = false) {
        held.send();
        HL_TRY_ASSIGN(held, serve_transaction(state, waits, first));
    }
    return held;
}

Result<DatastoreWorker::HeldReply> DatastoreWorker::serve_transaction(WorkerState& state, StopPause& waits,
                                                                      bool first) {
    sqlite::Connection& connection = state.store.connection();
    if (!transaction_.kept) {
        // The first BEGIN is still the start's: another program may have taken the write lock after the wait
        // before the migration let go of it, as a database browser does whose change waited for the
        // migration's lock and got it at its commit. Only this wait covers that window. Nothing that a test
        // can reach runs inside it, so no test holds it open; the wait before the migration shares its short
        // first try, notice and stop, and the tests of that wait show them. Without it the start would only
        // retry after each busy timeout, with an error in the log each time.
        HL_TRY_ASSIGN(const auto began,
                      begin_transaction(connection, mode_, waits, first ? &start_wait_ : nullptr));
        if (!began) {
            state.quit_requested = true;
            return {};
        }
        transaction_ = {.began = *began,
                        .rules_at_begin = state.privacy_rules,
                        .changes_at_begin = connection.total_changes()};
        state.uncommitted_events = 0;
    }
    state.force_commit = false;

    HeldReply held = serve_until_commit(state);
    const auto committed = commit(state, !state.quit_requested);
    if (!committed) {
        ++failed_commits_;
        failing_ = {.recent = true};
        transaction_.kept = connection.in_transaction();
        if (transaction_.kept) {
            // The next attempt comes after another interval, not at once and again.
            transaction_.began = Clock::now();
            take_out_held_write(state, held.guard, held.events);
        }
        if (transaction_.kept) {
            kWorkerLog.error(
                "Failed to commit datastore transaction, keeping it to try again ({} events "
                "uncommitted): {}",
                state.uncommitted_events, committed.error());
        } else {
            end_failed_transaction(state, committed.error());
        }
        // What waited for the commit must not be answered as done.
        if (held.tells_of_change) {
            held.outcome =
                fail(internal_error("Failed to commit datastore transaction: {}", committed.error()));
        }
        return held;
    }
    // A commit that wrote nothing says nothing of the disk, and one small write may fit into the room that
    // the failed one left: batches come back once the disk has taken as much as one of them may hold.
    if (failing_.recent && transaction_.has_written(connection)) {
        failing_.committed_since += std::max<std::uint64_t>(state.uncommitted_events, 1);
        if (failing_.committed_since > kMostUncommittedEvents) failing_ = {};
    }
    transaction_.kept = false;
    if (state.quit_requested) {
        if (is_writable(mode_)) {
            // A running check would block the checkpoint, and as the last connection would leave the log
            // behind.
            integrity_check_ = {};
            checkpoint(connection);
        }
        closed_ = true;
    }
    return held;
}

void DatastoreWorker::take_out_held_write(WorkerState& state, WorkerState::WriteGuard guard,
                                          std::uint64_t events) {
    using enum WorkerState::WriteGuard;
    if (guard == None) return;
    sqlite::Connection& connection = state.store.connection();
    const auto undone = connection.execute_batch(
        guard == Savepoint ? "ROLLBACK TO held_write; RELEASE held_write" : "ROLLBACK");
    if (!undone) {
        kWorkerLog.warn("Failed to take a write that waited for its commit out of the transaction: {}",
                        undone.error());
        return;
    }
    // The write was all that the transaction held, and the next begins afresh.
    if (guard == Transaction) transaction_.kept = false;
    state.uncommitted_events -= events;
    caches_are_stale_ = true;
}

void DatastoreWorker::end_failed_transaction(WorkerState& state, const sqlite::Error& error) {
    kWorkerLog.error("Failed to commit datastore transaction ({} events lost): {}", state.uncommitted_events,
                     error);
    if (transaction_.answered.total() > 0) {
        const std::lock_guard lock(lost_mutex_);
        lost_answered_writes_ += transaction_.answered;
        const bool one = transaction_.answered.total() == 1;
        kWorkerLog.error("{} that {} answered as stored {} lost, {} in all", describe(transaction_.answered),
                         one ? "was" : "were", one ? "is" : "are", describe(lost_answered_writes_));
    }
    state.privacy_rules = std::move(transaction_.rules_at_begin);
    caches_are_stale_ = true;
}

WriteCount DatastoreWorker::lost_answered_writes() const {
    const std::lock_guard lock(lost_mutex_);
    return lost_answered_writes_;
}

DatastoreWorker::HeldReply DatastoreWorker::serve_until_commit(WorkerState& state) {
    sqlite::Connection& connection = state.store.connection();
    bool has_served = false;
    while (true) {
        auto request = next_request(connection);
        if (!request && request.error() == ReceiveError::Timeout) return {};
        if (!request) break;
        if (request->length == RequestLength::Long && has_served) {
            postponed_ = std::move(*request);
            return {};
        }
        has_served = true;
        const std::int64_t changes_before = connection.total_changes();
        const std::uint64_t events_before = state.uncommitted_events;
        state.write_guard = WorkerState::WriteGuard::None;
        state.transaction_has_written = transaction_.has_written(connection);
        // While commits fail, every write waits for its commit.
        if (failing_.recent) state.guard_write();
        HeldReply reply{std::move(request->reply), execute(request->command, state)};
        const bool wrote = connection.total_changes() != changes_before;
        if (state.force_commit || state.quit_requested || is_lost(connection, mode_) ||
            (failing_.recent && wrote)) {
            reply.guard = state.write_guard;
            reply.events = state.uncommitted_events - events_before;
            reply.tells_of_change =
                state.force_commit || state.quit_requested || (wrote && !state.request_failed);
            return reply;
        }
        if (state.write_guard == WorkerState::WriteGuard::Savepoint)
            static_cast<void>(connection.execute_batch("RELEASE held_write"));
        reply.send();
        if (!state.request_failed) transaction_.answered += state.writes;
        // While commits fail, what was answered before waits in a kept transaction for the next attempt.
        if (state.is_reader || state.uncommitted_events > kMostUncommittedEvents ||
            Clock::now() - transaction_.began > options_.commit_interval ||
            (failing_.recent && transaction_.has_written(connection))) {
            return {};
        }
    }
    kWorkerLog.error("DB worker quitting, error: RecvError");
    state.quit_requested = true;
    return {};
}

Result<DatastoreWorker::Request, ReceiveError> DatastoreWorker::next_request(sqlite::Connection& connection) {
    if (postponed_) return *std::exchange(postponed_, std::nullopt);
    if (!transaction_.has_written(connection)) {
        if (auto request = requests_.receive()) return std::move(*request);
        return fail(ReceiveError::Closed);
    }
    // What was answered must not wait for a request that may never come before a crash: the commit is due
    // once the interval has passed, idle or not.
    return requests_.receive_until(transaction_.began + options_.commit_interval +
                                   std::chrono::nanoseconds(1));
}

// A bucket that was rolled back must not be written to: the next new bucket would inherit its events.
DatastoreResponse<> DatastoreWorker::execute(DatastoreCommand command, WorkerState& state) {
    if (caches_are_stale_) {
        state.last_event_cache.clear();
        HL_TRY(state.store.get_stored_buckets());
        state.load_privacy_rules();
        caches_are_stale_ = false;
    }
    changes_before_request_ = state.store.connection().total_changes();
    state.request_failed = false;
    state.writes = {};
    command(state);
    changes_before_request_.reset();
    return {};
}

}  // namespace hl::datastore
