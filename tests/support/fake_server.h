// A server on loopback that answers as the test says and keeps what it was asked. Its users link hl-http.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hl-http/listener.h"
#include "support/results.h"

namespace hl::test {

struct SeenRequest {
    std::string line;  // "GET /api/0/info"
    http::Headers headers;
    std::string body;
    int number_on_connection = 0;  // from 1
};

inline http::Response json_reply(std::string body, int status = 200) {
    return http::make_response(status, "application/json", std::move(body));
}

class FakeServer {
public:
    // Is called on the server's threads.
    using Answer = std::function<http::Response(const SeenRequest&)>;

    explicit FakeServer(Answer answer, std::uint16_t port = 0, std::string address = "127.0.0.1")
        : answer_(std::move(answer)),
          listener_(must(http::Listener::start({.address = std::move(address), .port = port},
                                               [this](http::Request& request) { return serve(request); }))) {}

    [[nodiscard]] std::uint16_t port() const { return listener_->port(); }

    [[nodiscard]] std::vector<SeenRequest> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    http::Response serve(http::Request& request) {
        // Each connection has a thread of its own.
        thread_local int served = 0;
        const SeenRequest seen{request.method + ' ' + request.target.text(), request.headers,
                               request.body.read(std::size_t{1} << 30).value_or(http::Body()).bytes,
                               ++served};
        {
            const std::lock_guard lock(mutex_);
            requests_.push_back(seen);
        }
        return answer_(seen);
    }

    Answer answer_;
    mutable std::mutex mutex_;
    std::vector<SeenRequest> requests_;
    std::unique_ptr<http::Listener> listener_;
};

}  // namespace hl::test
