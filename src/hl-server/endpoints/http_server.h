// The HTTP interface and the dashboard (docs/http-api.md), as the desktop runs them:
//
//     auto server = build_http_server(create_server_state(datastore, webui_path, device_id, config), config);
//     HL_TRY((*server)->start());
//     (*server)->wait();  // until another thread calls stop()
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "hl-base/result.h"
#include "hl-http/listener.h"
#include "hl-server/endpoints/server_state.h"

namespace hl::server {

struct HLConfig;

class HttpServer {
public:
    HttpServer(http::ListenerOptions options, http::Handler handler);

    // Binds the configured address and serves in the background. It fails when the address is no IP literal
    // or cannot be bound. A server that has started ends only by `stop`.
    [[nodiscard]] Result<> start();

    // Of a server that has started.
    [[nodiscard]] std::uint16_t port() const;

    // Asks for the end and returns at once. Any thread may call it at any time, before `start` too.
    void stop();

    // Blocks until `stop` has been called and the running requests have been answered. It gives those a
    // second: one that takes longer, such as a long query, is left running on its thread. The process must
    // therefore end without running static destructors.
    void wait();

private:
    http::ListenerOptions options_;
    http::Handler handler_;
    std::unique_ptr<http::Listener> listener_;

    std::mutex mutex_;
    std::condition_variable stop_changed_;
    bool stop_requested_ = false;
};

// Adds the headers that keep a browser from sniffing content types, framing the page or profiling its user. A
// response that has one of them already keeps its own, with a warning.
void add_security_headers(http::Response& response);

// Puts guards and routes together. It fails on a `custom_static` entry that cannot be served; a `cors_regex`
// entry that does not compile is a fatal stop.
[[nodiscard]] Result<std::unique_ptr<HttpServer>> build_http_server(std::unique_ptr<ServerState> state,
                                                                    const HLConfig& config);

}  // namespace hl::server
