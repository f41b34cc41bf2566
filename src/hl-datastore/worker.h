#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>

#include "hl-base/channel.h"
#include "hl-base/function_ref.h"
#include "hl-base/stop_pause.h"
#include "hl-datastore/datastore.h"
#include "hl-datastore/heartbeat.h"
#include "hl-datastore/instance.h"
#include "hl-datastore/privacy_filter.h"
#include "hl-datastore/startup.h"

namespace hl::datastore {

// What a command works on. Only the worker's thread ever sees it.
struct WorkerState {
    DatastoreInstance store;
    bool is_reader = false;
    PrivacyRules privacy_rules;
    // Why the stored rules did not load, the last time they were loaded.
    std::optional<std::string> privacy_rules_fault;
    LastEventCache last_event_cache;

    // How a command steers the transaction. With either flag its reply waits for the COMMIT.
    std::uint64_t uncommitted_events = 0;
    bool force_commit = false;
    bool quit_requested = false;
    // Of the request under way: whether it answers with an error, and what it has changed that its caller
    // takes for done once it is answered.
    bool request_failed = false;
    WriteCount writes;
    // How what the request writes from here on can be taken out of the transaction again. A request that
    // writes first in its transaction needs no savepoint, whose copies of the pages that it changes would
    // double the work of a bucket's deletion: the whole transaction is its own.
    enum class WriteGuard { None, Savepoint, Transaction };
    WriteGuard write_guard = WriteGuard::None;
    bool transaction_has_written = false;

    // For a command that will hold its reply for the COMMIT, before it writes: should the COMMIT fail and
    // SQLite keep the transaction, its caller is told that the write failed, and the write must not stay to
    // be committed later, or a caller that tries again stores it twice.
    void guard_write();
    // Replaces the rules by the stored setting, as `load_privacy_filters` does.
    void load_privacy_rules();
};

// The work of one request. Its caller blocks until the reply, so it borrows the arguments instead of copying.
using DatastoreCommand = FunctionRef<void(WorkerState&)>;

// The worker commits after a request that brings the events written since BEGIN beyond this.
inline constexpr std::uint64_t kMostUncommittedEvents = 100;

// A long request, such as an import or an export, is served in a transaction of its own: what was answered
// before it is committed first. A stop cannot wait for the end of such a request, and must not take with it
// the writes that callers were told about.
enum class RequestLength : bool { Short, Long };

// The thread that owns a connection, with its queue of requests. Destroying it commits and joins.
class DatastoreWorker {
public:
    DatastoreWorker(DatastoreOpenMode mode, std::filesystem::path path, DatastoreOptions options);
    ~DatastoreWorker();

    // Has the worker run `command`, which returns a `DatastoreResponse`, and gives that; or else the reason
    // why it did not run or its COMMIT failed. Any thread but the worker's may call this.
    template <class Command>
    [[nodiscard]] auto send_request(const Command& command, RequestLength length = RequestLength::Short) {
        using Response = std::invoke_result_t<const Command&, WorkerState&>;
        std::optional<Response> response;
        auto served = await(
            [&](WorkerState& state) {
                response.emplace(command(state));
                state.request_failed = !response->has_value();
            },
            length);
        if (!served) return Response(fail(std::move(served.error())));
        return Response(std::move(*response));
    }

    // Blocks until the worker has opened its database and begun to serve, waiting for another program that
    // holds the file as any request does. The error says why it could not, and the worker has then ended.
    [[nodiscard]] Result<> wait_until_open();

    // Cuts short the reads under way and waiting, then has the worker commit its last transaction and end.
    // Any thread but the worker's may call this.
    [[nodiscard]] DatastoreResponse<> close();

    // From now on, cuts short each request while it reads, until it has changed something: the request then
    // fails, and the transaction keeps the writes answered before it, which the next commit makes durable. A
    // stop does so, since it cannot wait for the end of a long read. Any thread may call this.
    void cut_reads_short() { cuts_reads_short_ = true; }

    [[nodiscard]] std::uint64_t failed_commits() const { return failed_commits_; }
    // Writes that were answered as done and then rolled back by a failed commit. Does not wait for the
    // worker.
    [[nodiscard]] WriteCount lost_answered_writes() const;
    // Whether it has committed its last transaction and ended.
    [[nodiscard]] bool has_closed() const { return closed_; }

private:
    using ReplyChannel = Channel<DatastoreResponse<>>;

    struct Request {
        DatastoreCommand command;
        std::shared_ptr<ReplyChannel> reply;
        RequestLength length = RequestLength::Short;
    };

    // A reply that waits for the end of its transaction. Without a channel there is none.
    struct HeldReply {
        std::shared_ptr<ReplyChannel> channel;
        DatastoreResponse<> outcome;
        // It tells of a change that holds only once committed.
        bool tells_of_change = false;
        // How its write can be taken out again, and the events that the write counted.
        WorkerState::WriteGuard guard = WorkerState::WriteGuard::None;
        std::uint64_t events = 0;

        void send() const;
    };

    // The transaction under way. One that SQLite keeps after a failed COMMIT goes on with all of this.
    struct Transaction {
        std::chrono::steady_clock::time_point began;
        PrivacyRules rules_at_begin;  // put back when it is lost, since the rules follow uncommitted writes
        std::int64_t changes_at_begin = 0;
        WriteCount answered;  // answered as done, and durable only with its commit
        // Its COMMIT failed and SQLite kept it open: it is committed again, not begun again.
        bool kept = false;

        [[nodiscard]] bool has_written(const sqlite::Connection& connection) const {
            return connection.total_changes() != changes_at_begin;
        }
    };

    // From a failed commit until commits have written more than a batch again, each write waits for its
    // commit, since the next may fail too.
    struct FailingCommits {
        bool recent = false;
        // What the commits since the last failure have written, in events: a write without events counts as
        // one.
        std::uint64_t committed_since = 0;
    };

    [[nodiscard]] DatastoreResponse<> await(DatastoreCommand command, RequestLength length);

    void run(const std::stop_token& give_up);
    [[nodiscard]] Result<HeldReply> open_and_serve(const std::stop_token& give_up);
    // The first transaction fails the start when it cannot begin for a reason that no wait ends.
    [[nodiscard]] Result<HeldReply> serve_transaction(WorkerState& state, StopPause& waits, bool first);
    [[nodiscard]] HeldReply serve_until_commit(WorkerState& state);
    void take_out_held_write(WorkerState& state, WorkerState::WriteGuard guard, std::uint64_t events);
    void end_failed_transaction(WorkerState& state, const sqlite::Error& error);
    // The next request, or a time-out once the transaction holds writes and the commit interval has passed.
    [[nodiscard]] Result<Request, ReceiveError> next_request(sqlite::Connection& connection);
    [[nodiscard]] DatastoreResponse<> execute(DatastoreCommand command, WorkerState& state);

    const DatastoreOpenMode mode_;
    const std::filesystem::path path_;
    const DatastoreOptions options_;
    StartWaitNotice start_wait_{path_, options_.on_lock_wait};
    Channel<Request> requests_;
    std::optional<Request> postponed_;  // a long request that waits for the commit before it
    std::atomic<std::uint64_t> failed_commits_ = 0;
    mutable std::mutex lost_mutex_;
    WriteCount lost_answered_writes_;
    FailingCommits failing_;
    Transaction transaction_;
    std::atomic<bool> closed_ = false;
    std::mutex start_failure_mutex_;
    std::optional<std::string> start_failure_;
    std::atomic<bool> cuts_reads_short_ = false;
    // What the connection had changed when the request under way began; none between requests.
    std::optional<std::int64_t> changes_before_request_;
    bool caches_are_stale_ = false;
    std::jthread integrity_check_;
    // Gives up as the destruction of the last handle does.
    std::optional<std::stop_callback<std::function<void()>>> stop_on_give_up_;
    std::jthread thread_;  // last, so that it is joined before anything that it uses is gone
};

}  // namespace hl::datastore
