#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hl-base/result.h"
#include "hl-http/message.h"

namespace hl::http {

// Is called on the thread of the request's connection, so for several requests at once. It may block.
using Handler = std::function<Response(Request& request)>;

struct ListenerOptions {
    std::string address = "127.0.0.1";  // an IPv4 or IPv6 literal
    std::uint16_t port = 0;             // 0 takes a free one

    // A client that neither sends nor takes a byte for this long is dropped.
    std::chrono::milliseconds patience = std::chrono::seconds(75);

    // Beyond this, a new connection displaces the one that has kept the listener waiting longest.
    std::size_t max_connections = 512;

    // How long a stop waits for handlers that are still at work; none waits for them all. One that is left
    // behind runs on, unheard, and keeps the `Handler` alive.
    std::optional<std::chrono::milliseconds> stop_grace;
};

// Whether `address`, an IP literal as the options take it, is one that only this computer can reach:
// 127.0.0.0/8, ::1 or ::ffff:127.0.0.0/104, in any spelling that the options take.
[[nodiscard]] bool is_loopback_address(const std::string& address);

// An HTTP/1.1 server with a thread for each connection. It answers what is not HTTP by itself, with a 4xx.
//
//     auto listener = Listener::start({}, [](Request& request) { return make_response(200, "text/plain",
//     "hi"); });
class Listener {
public:
    // Binds and serves in the background. The error is the system's text.
    [[nodiscard]] static Result<std::unique_ptr<Listener>> start(const ListenerOptions& options,
                                                                 Handler handler);

    // Stops.
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    [[nodiscard]] std::uint16_t port() const;

    // Frees the port, drops the clients that it was waiting for, lets the running handlers answer, and
    // returns when they have. Any thread but a handler's may call it, and more than once.
    void stop();

private:
    class Acceptor;
    explicit Listener(std::unique_ptr<Acceptor> acceptor);

    std::unique_ptr<Acceptor> acceptor_;
};

}  // namespace hl::http
