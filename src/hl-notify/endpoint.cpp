#include "hl-notify/endpoint.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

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

// A page that loops its requests must not fill the disk with their refusals: the first is logged, and after
// it one a minute at most, with the number that went unlogged in between.
class RefusalLog {
public:
    explicit RefusalLog(const Clock& clock) : clock_(clock) {}
    // The endpoint is let go when it stops: what it has counted since its last line would be lost with it.
    ~RefusalLog() { log_unlogged(); }
    RefusalLog(const RefusalLog&) = delete;
    RefusalLog& operator=(const RefusalLog&) = delete;

    template <class... Args>
    void warn(fmt::format_string<Args...> format, Args&&... args) {
        const std::lock_guard lock(mutex_);
        const Duration now = clock_.uptime();
        if (last_logged_ && now - *last_logged_ < kRefusalLogSpacing) {
            ++unlogged_;
            return;
        }
        log_unlogged();
        kLog.warn(format, std::forward<Args>(args)...);
        last_logged_ = now;
    }

private:
    void log_unlogged() {
        if (unlogged_ > 0) kLog.warn("{} more refused requests were not logged", unlogged_);
        unlogged_ = 0;
    }

    static constexpr Duration kRefusalLogSpacing = std::chrono::minutes(1);

    const Clock& clock_;
    std::mutex mutex_;
    std::optional<Duration> last_logged_;
    std::uint64_t unlogged_ = 0;
};

// Any web page that the user visits can post here, since a simple cross-origin request is sent without
// asking; the browser then names the page in Origin. A page that has pointed a name of its own at 127.0.0.1
// carries that name in Host. Programs of this computer send neither. None when the request may go on.
std::optional<http::Response> refusal(const http::Request& request, RefusalLog& log) {
    if (const auto origin = request.headers.find("Origin")) {
        log.warn("Refused a notification from a web page (Origin '{}')", *origin);
        return reply(403, "Forbidden");
    }
    if (!request.headers.find("Host") && !request.is_http_1_0) {
        log.warn("Missing 'Host' header, denying request");
        return reply(400, "Bad Request");
    }
    if (const auto host =
            http::foreign_host(request, [](std::string_view name) { return http::is_loopback_host(name); })) {
        log.warn("Host header '{}' not allowed, denying request", *host);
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
    Endpoint(NotificationQueue& queue, const Clock& clock) : queue_(queue), refusals_(clock) {}

    http::Response handle(http::Request& request) {
        if (auto refused = refusal(request, refusals_)) return std::move(*refused);
        if (request.method != "POST" || request.target.path() != "/notify") return reply(404, "Not Found");
        const auto text = read_text(request);
        if (!text) {
            kLog.warn("Failed to read request body: {}", text.error());
            return reply(400, "Failed to read body");
        }
        const auto wanted = json::from_text<NotificationRequest>(*text);
        if (!wanted) {
            kLog.warn("Invalid JSON in request body: {}", wanted.error());
            return reply(400, "Invalid JSON");
        }
        return enqueue(*wanted);
    }

private:
    http::Response enqueue(const NotificationRequest& wanted) {
        const std::string sender = wanted.sender.value_or("unknown");
        const std::lock_guard lock(mutex_);
        if (const std::size_t waiting = queue_.size(); waiting >= kQueueLimit) {
            kLog.warn("Failed to queue HTTP notification: queue full (len: {}, sender: {})", waiting, sender);
            return reply(429, "Too Many Requests (Buffer Full)");
        }
        if (!queue_.send({NotificationKind::External, wanted.title, wanted.message, wanted.sender})) {
            kLog.error("Failed to queue HTTP notification: channel disconnected (sender: {})", sender);
            return reply(503, "Service Unavailable");
        }
        kLog.info(R"(Successfully queued HTTP notification request from "{}": {})", sender, wanted.title);
        return reply(200, "OK");
    }

    NotificationQueue& queue_;
    RefusalLog refusals_;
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
