#pragma once

#include <atomic>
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

namespace hl::datastore {

// What a command works on. Only the worker's thread ever sees it.
struct WorkerState {
    DatastoreInstance store;
    bool is_reader = false;
    PrivacyRules privacy_rules;
    LastEventCache last_event_cache;

    // How a command steers the transaction. With either flag its reply waits for the COMMIT.
    std::uint64_t uncommitted_events = 0;
    bool force_commit = false;
    bool quit_requested = false;
    // Whether the request under way answers with an error.
    bool request_failed = false;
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
    // Events whose writes were answered as done and then rolled back by a failed commit.
    [[nodiscard]] std::uint64_t lost_answered_events() const { return lost_answered_events_; }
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

        void send() const;
    };

    [[nodiscard]] DatastoreResponse<> await(DatastoreCommand command, RequestLength length);

    void run(const std::stop_token& give_up);
    [[nodiscard]] Result<HeldReply> open_and_serve(const std::stop_token& give_up);
    // The first transaction fails the start when it cannot begin for a reason that no wait ends.
    [[nodiscard]] Result<HeldReply> serve_transaction(WorkerState& state, StopPause& waits, bool first);
    [[nodiscard]] HeldReply serve_until_commit(WorkerState& state);
    void take_out_held_write(WorkerState& state);
    void end_failed_transaction(WorkerState& state, const sqlite::Error& error);
    // The next request, or a time-out once the transaction holds writes and the commit interval has passed.
    [[nodiscard]] Result<Request, ReceiveError> next_request(sqlite::Connection& connection);
    [[nodiscard]] DatastoreResponse<> execute(DatastoreCommand command, WorkerState& state);

    const DatastoreOpenMode mode_;
    const std::filesystem::path path_;
    const DatastoreOptions options_;
    Channel<Request> requests_;
    std::optional<Request> postponed_;  // a long request that waits for the commit before it
    std::atomic<std::uint64_t> failed_commits_ = 0;
    std::atomic<std::uint64_t> lost_answered_events_ = 0;
    // What the commits since the last failure have written, in events: a write without events counts as one.
    std::uint64_t committed_since_failure_ = 0;
    // From a failed commit until commits have written more than a batch again, each write waits for its
    // commit, since the next may fail too.
    bool commits_fail_ = false;
    // A transaction whose COMMIT failed and that SQLite kept open: it is committed again, not begun again.
    bool transaction_kept_ = false;
    // Of the transaction under way.
    std::chrono::steady_clock::time_point began_;
    PrivacyRules rules_at_begin_;
    std::int64_t changes_at_begin_ = 0;
    std::uint64_t answered_events_ = 0;
    // The events of a write that waits for the commit under a savepoint of its own.
    std::optional<std::uint64_t> held_write_events_;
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
