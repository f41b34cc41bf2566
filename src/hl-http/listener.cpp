/*
 * Accepts clients on one thread and serves each on a thread of its own. The accept loop passes a
 * new socket to a shared `Connections`, whose thread for it runs `converse` until the conversation
 * ends. Sockets are non-blocking, and waits go through a `SocketWaiter` so that another thread can
 * end them; both displacing an idle client and stopping depend on that. A stop ends the accept
 * loop, closes the listening socket, then dismisses the connections and waits for their threads.
 */
#include "hl-http/listener.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "hl-base/log.h"
#include "hl-http/conversation.h"
#include "hl-platform/socket_waiter.h"

namespace hl::http {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;
using platform::SocketWaiter;
using Clock = std::chrono::steady_clock;

constexpr log::Target kLog{"hl_http"};

template <class Socket>
platform::SocketHandle handle_of(Socket& socket) {
    return static_cast<platform::SocketHandle>(socket.native_handle());
}

Result<> check(const error_code& error) {
    if (error) return fail(error.message());
    return {};
}

// One client's socket, used by that client's thread. Others may only ask how long it has waited, and dismiss
// it.
class Connection final : public Wire {
public:
    static constexpr Clock::time_point kNotWaiting = Clock::time_point::max();

    Connection(tcp::socket socket, std::chrono::milliseconds patience)
        : socket_(std::move(socket)), waiter_(handle_of(socket_)), patience_(patience) {
        // A blocking read or write would sit in the kernel, beyond the reach of the waiter's
        // patience and of `dismiss`.
        socket_.non_blocking(true);
        socket_.set_option(tcp::no_delay(true), ignored_);
    }

    // Tries the socket first and waits only when nothing is there yet. With room in the buffer, a
    // count of 0 means that the client has ended its side. A dismissed connection fails even if
    // bytes have arrived.
    Result<std::size_t> receive(std::span<char> buffer) override {
        while (!dismissed_) {
            error_code error;
            const std::size_t count = socket_.read_some(asio::buffer(buffer.data(), buffer.size()), error);
            if (!error || error == asio::error::eof) {
                // Needed even when no wait took place: the clock has run since the constructor,
                // and a handler at work would otherwise look like an idle client and could be
                // displaced.
                waiting_since_ = kNotWaiting;
                return count;
            }
            HL_TRY(wait_after(error, SocketWaiter::Need::Input));
        }
        return fail(kDismissed);
    }

    Result<> send(std::string_view bytes) override {
        while (!bytes.empty()) {
            error_code error;
            bytes.remove_prefix(socket_.write_some(asio::buffer(bytes, kMaxWrite), error));
            if (error) HL_TRY(wait_after(error, SocketWaiter::Need::Room));
        }
        return {};
    }

    void finish_sending() override { socket_.shutdown(tcp::socket::shutdown_send, ignored_); }
    void abort() override { socket_.set_option(tcp::socket::linger(true, 0), ignored_); }

    // A dismissed connection no longer counts as waiting, so `displace_one` picks another while
    // this one's thread is still winding down.
    [[nodiscard]] Clock::time_point waiting_since() const {
        return dismissed_ ? kNotWaiting : waiting_since_.load();
    }

    // From now on nothing is read and nothing is waited for. An answer that can be sent at once still is.
    void dismiss() {
        dismissed_ = true;
        waiter_.interrupt();
    }

private:
    static constexpr const char* kDismissed = "the connection is being closed";
    // Windows would copy a larger write into the kernel whole.
    static constexpr std::size_t kMaxWrite = std::size_t{1} << 20;

    // Success means try again. An error other than would_block is passed on. A timeout or an
    // interruption also marks the connection as dismissed, so that later reads fail at once.
    Result<> wait_after(const error_code& error, SocketWaiter::Need need) {
        if (error != asio::error::would_block) return check(error);
        waiting_since_ = Clock::now();
        const SocketWaiter::Outcome outcome = waiter_.wait(need, patience_);
        waiting_since_ = kNotWaiting;
        if (outcome == SocketWaiter::Outcome::Ready) return {};
        dismissed_ = true;
        return fail(outcome == SocketWaiter::Outcome::TimedOut ? "the client has stalled" : kDismissed);
    }

    tcp::socket socket_;
    SocketWaiter waiter_;
    std::chrono::milliseconds patience_;
    error_code ignored_;
    std::atomic<Clock::time_point> waiting_since_ = Clock::now();  // at first, for its request
    std::atomic<bool> dismissed_ = false;
};

// The open connections and their threads, which share it: one of them may outlive the listener.
class Connections : public std::enable_shared_from_this<Connections> {
public:
    Connections(ListenerOptions options, Handler handler)
        : options_(std::move(options)), handler_(std::move(handler)) {}

    // Sockets need one, but every wait is a `SocketWaiter`'s: it is never run.
    asio::io_context& context() { return context_; }

    void add(tcp::socket socket) {
        // Held until the entry is in `open_`: a thread that finishes at once must wait in `serve`
        // before it moves its handle and erases its entry.
        const std::lock_guard lock(mutex_);
        if (open_.size() >= options_.max_connections && !displace_one()) return;
        // Splicing moves the node itself, so the iterator that the thread holds stays valid. If
        // the thread cannot start, this list destroys the entry and so closes the socket.
        std::list<Entry> added;
        try {
            const auto entry = added.emplace(added.end(), std::move(socket), options_.patience);
            entry->thread = std::thread([self = shared_from_this(), entry] { self->serve(entry); });
            open_.splice(open_.end(), added);
        } catch (const std::exception& error) {
            kLog.error("Cannot serve a connection: {}", error.what());
        }
    }

    // For when the system has no room for another connection: gives one up, and waits a moment for it to go.
    void make_room() {
        std::unique_lock lock(mutex_);
        displace_one();
        closed_one_.wait_for(lock, std::chrono::milliseconds(100));
    }

    void close_all() {
        std::unique_lock lock(mutex_);
        for (Entry& entry : open_) entry.connection.dismiss();
        const auto all_closed = [this] { return open_.empty(); };
        if (options_.stop_grace) {
            closed_one_.wait_for(lock, *options_.stop_grace, all_closed);
        } else {
            closed_one_.wait(lock, all_closed);
        }
        // What is left here has outlasted the grace. These threads go on with their own share of
        // this object, and their entries stay until they end.
        for (Entry& entry : open_) entry.thread.detach();
        // Ended threads join their predecessors, so joining the last one waits for the whole
        // chain. The lock is released first, as threads left behind still need it to finish.
        std::thread last = std::move(last_ended_);
        lock.unlock();
        if (last.joinable()) last.join();
    }

private:
    struct Entry {
        Entry(tcp::socket socket, std::chrono::milliseconds patience)
            : connection(std::move(socket), patience) {}

        Connection connection;
        std::thread thread;
    };

    void serve(std::list<Entry>::iterator entry) {
        try {
            converse(entry->connection, handler_);
        } catch (const std::exception& error) {
            kLog.error("Dropping a connection: {}", error.what());
            entry->connection.abort();
        }
        // A thread cannot join itself, so each joins the one that ended before it.
        std::unique_lock lock(mutex_);
        // The handle leaves the entry before the erase, since destroying a joinable `std::thread`
        // ends the program. The erase then closes the socket.
        std::thread previous = std::exchange(last_ended_, std::move(entry->thread));
        open_.erase(entry);
        lock.unlock();
        closed_one_.notify_all();
        if (previous.joinable()) previous.join();
    }

    // False when every connection is at work.
    bool displace_one() {
        // Callers hold `mutex_`. `kNotWaiting` is the latest possible time, so a busy connection
        // is the minimum only when none is waiting. The time is read again below because the
        // connection's own thread may have changed it.
        const auto entry = std::ranges::min_element(
            open_, {}, [](const Entry& each) { return each.connection.waiting_since(); });
        if (entry == open_.end() || entry->connection.waiting_since() == Connection::kNotWaiting)
            return false;
        entry->connection.dismiss();
        return true;
    }

    const ListenerOptions options_;
    const Handler handler_;
    // Declared before `open_`, so it outlives the sockets in there; a thread left behind keeps it
    // alive through its share.
    asio::io_context context_;

    std::mutex mutex_;
    std::condition_variable closed_one_;
    std::list<Entry> open_;
    std::thread last_ended_;
};

Result<tcp::acceptor> open_acceptor(asio::io_context& context, const ListenerOptions& options) {
    error_code error;
    const tcp::endpoint endpoint(asio::ip::make_address(options.address, error), options.port);
    if (error) return fail("'{}' is not an IP address", options.address);

    tcp::acceptor acceptor(context);
    HL_TRY(check(acceptor.open(endpoint.protocol(), error)));
    if (const auto prepared = platform::prepare_listening_socket(handle_of(acceptor)); !prepared) {
        return fail(prepared.error().text());
    }
    HL_TRY(check(acceptor.bind(endpoint, error)));
    HL_TRY(check(acceptor.listen(tcp::acceptor::max_listen_connections, error)));
    HL_TRY(check(acceptor.non_blocking(true, error)));
    return acceptor;
}

}  // namespace

bool is_loopback_address(const std::string& address) {
    error_code error;
    const asio::ip::address ip = asio::ip::make_address(address, error);
    if (error) return false;
    // A socket on ::ffff:127.0.0.1 is reached through 127.0.0.1, so it is as loopback as that.
    if (ip.is_v6() && ip.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, ip.to_v6()).is_loopback();
    }
    return ip.is_loopback();
}

// The listening socket and the thread that accepts on it.
class Listener::Acceptor {
public:
    Acceptor(tcp::acceptor socket, std::shared_ptr<Connections> connections)
        : connections_(std::move(connections)),
          socket_(std::move(socket)),
          port_(socket_.local_endpoint().port()),
          waiter_(std::in_place, handle_of(socket_)),
          thread_([this] { accept_connections(); }) {}

    [[nodiscard]] std::uint16_t port() const { return port_; }

    // The lock is held to the end, so a second caller returns only once the first has finished.
    // The flag goes up before the interrupt so that the woken loop sees it and ends.
    void stop() {
        const std::lock_guard lock(stop_mutex_);
        if (stopping_.exchange(true)) return;
        waiter_->interrupt();
        thread_.join();
        // The waiter was built on the socket's handle, so it goes first. Closing before
        // `close_all` frees the port even while handlers are still at work.
        waiter_.reset();
        error_code ignored;
        socket_.close(ignored);
        connections_->close_all();
    }

private:
    // An aborted or reset client is skipped. Other errors are taken as a lack of room; the wait in
    // `make_room` also keeps the loop from spinning while such an error lasts.
    void accept_connections() {
        while (!stopping_) {
            error_code error;
            tcp::socket client = socket_.accept(error);
            if (!error) {
                connections_->add(std::move(client));
            } else if (error == asio::error::would_block) {
                static_cast<void>(waiter_->wait(SocketWaiter::Need::Input, std::nullopt));
            } else if (error != asio::error::connection_aborted && error != asio::error::connection_reset) {
                connections_->make_room();
            }
        }
    }

    std::shared_ptr<Connections> connections_;
    tcp::acceptor socket_;
    // Read once at the start: it holds the real port when the options asked for 0, and can still
    // be asked for after the socket has closed.
    std::uint16_t port_;
    std::optional<SocketWaiter> waiter_;
    std::mutex stop_mutex_;
    std::atomic<bool> stopping_ = false;
    // Last, because members are initialized in this order and the thread uses the others as soon
    // as it starts.
    std::thread thread_;
};

Result<std::unique_ptr<Listener>> Listener::start(const ListenerOptions& options, Handler handler) {
    try {
        auto connections = std::make_shared<Connections>(options, std::move(handler));
        HL_TRY_ASSIGN(tcp::acceptor socket, open_acceptor(connections->context(), options));
        return std::unique_ptr<Listener>(
            new Listener(std::make_unique<Acceptor>(std::move(socket), std::move(connections))));
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

Listener::Listener(std::unique_ptr<Acceptor> acceptor) : acceptor_(std::move(acceptor)) {}

Listener::~Listener() {
    stop();
}

std::uint16_t Listener::port() const {
    return acceptor_->port();
}

void Listener::stop() {
    acceptor_->stop();
}

}  // namespace hl::http
