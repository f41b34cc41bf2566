#include "hl-notify/endpoint.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "hl-base/bounded_log.h"
#include "hl-base/json_reader.h"
#include "hl-base/utf8.h"
#include "hl-http/headers.h"
#include "hl-http/listener.h"
#include "hl-notify/log_target.h"
#include "hl-platform/io_error.h"

namespace hl::notify {
namespace {

constexpr std::size_t kBodyLimit = std::size_t{64} * 1024;
constexpr std::size_t kQueueLimit = 10;

struct NotificationRequest {
    std::string title;
    std::string message;
    std::optional<std::string> sender;
};

bool read(record::Source& in, NotificationRequest& request) {
    return read_record(in, "NotificationRequest", record::required("title", request.title),
                       record::required("message", request.message),
                       record::nullable("sender", request.sender));
}

http::Response reply(int status, std::string text) {
    return http::make_response(status, "text/plain; charset=UTF-8", std::move(text));
}

// Any web page that the user visits can post here, since a simple cross-origin request is sent without
// asking; the browser then names the page in Origin. A page that has pointed a name of its own at 127.0.0.1
// carries that name in Host. Programs of this computer send neither. None when the request may go on.
std::optional<http::Response> refusal(const http::Request& request, log::SpacedLog& refusals) {
    if (const auto origin = request.headers.find("Origin")) {
        refusals.log("Refused a notification from a web page (Origin '{}')", log::quoted_part(*origin));
        return reply(403, "Forbidden");
    }
    if (!request.headers.find("Host") && !request.is_http_1_0) {
        refusals.log("Missing 'Host' header, denying request");
        return reply(400, "Bad Request");
    }
    if (const auto host =
            http::foreign_host(request, [](std::string_view name) { return http::is_loopback_host(name); })) {
        refusals.log("Host header '{}' not allowed, denying request", log::quoted_part(*host));
        return reply(403, "Forbidden");
    }
    return std::nullopt;
}

// A body beyond the limit is cut there, not refused.
Result<std::string> read_text(http::Request& request) {
    HL_TRY_ASSIGN(http::Body body, request.body.read(kBodyLimit));
    if (!utf8::is_valid(body.bytes)) return fail(platform::IoError::invalid_utf8().text());
    return std::move(body.bytes);
}

class Endpoint {
public:
    Endpoint(NotificationQueue& queue, const Clock& clock)
        : queue_(queue),
          refusals_(kLog, log::Level::Warn, "refused requests", [&clock] { return clock.uptime(); }) {}

    http::Response handle(http::Request& request) {
        if (auto refused = refusal(request, refusals_)) return std::move(*refused);
        if (request.method != "POST" || request.target.path() != "/notify") return reply(404, "Not Found");
        const auto text = read_text(request);
        if (!text) {
            refusals_.log("Failed to read request body: {}", text.error());
            return reply(400, "Failed to read body");
        }
        const auto wanted = json::from_text<NotificationRequest>(*text);
        if (!wanted) {
            refusals_.log("Invalid JSON in request body: {}", log::quoted_part(wanted.error().text()));
            return reply(400, "Invalid JSON");
        }
        return enqueue(*wanted);
    }

private:
    http::Response enqueue(const NotificationRequest& wanted) {
        const std::string sender = log::quoted_part(wanted.sender.value_or("unknown"));
        const std::lock_guard lock(mutex_);
        if (const std::size_t waiting = queue_.size(); waiting >= kQueueLimit) {
            refusals_.log("Failed to queue HTTP notification: queue full (len: {}, sender: {})", waiting,
                          sender);
            return reply(429, "Too Many Requests (Buffer Full)");
        }
        if (!queue_.send({NotificationKind::External, wanted.title, wanted.message, wanted.sender})) {
            kLog.error("Failed to queue HTTP notification: channel disconnected (sender: {})", sender);
            return reply(503, "Service Unavailable");
        }
        kLog.info(R"(Successfully queued HTTP notification request from "{}": {})", sender,
                  log::quoted_part(wanted.title));
        return reply(200, "OK");
    }

    NotificationQueue& queue_;
    // Also of the requests that are no notification: a program may loop a broken one.
    log::SpacedLog refusals_;
    std::mutex mutex_;  // so that requests which arrive together cannot all take the last place
};

}  // namespace

http::Handler notify_endpoint(NotificationQueue& queue, const Clock& clock) {
    return [endpoint = std::make_shared<Endpoint>(queue, clock)](http::Request& request) {
        return endpoint->handle(request);
    };
}

void http_notify_server_thread(Clock& clock, NotificationQueue& queue, std::uint16_t port) {
    const http::ListenerOptions options{.address = "127.0.0.1", .port = port};
    kLog.info("Starting HTTP server thread on {}:{}", options.address, port);
    auto listener = http::Listener::start(options, notify_endpoint(queue, clock));
    if (!listener) {
        kLog.error("Failed to start HTTP server: {}", listener.error());
        return;
    }
    clock.wait_for_shutdown();
    kLog.info("Shutdown signal received, stopping HTTP server thread");
    // Before the last line, since the endpoint then tells what it has left unlogged.
    listener->reset();
    kLog.info("HTTP server thread stopped");
}

}  // namespace hl::notify
