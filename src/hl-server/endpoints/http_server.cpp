/*
 * Assembles the server's routes and guards into one pipeline and runs it behind a listener.
 * Building only prepares: the pipeline goes into the request handler, and nothing listens until
 * start hands that handler to the listener. Each request then passes the guards, the router and
 * the steps that complete the response headers. Shutdown is split in two: stop only raises a flag,
 * and the thread blocked in wait does the actual closing.
 */
#include "hl-server/endpoints/http_server.h"

#include <ranges>
#include <utility>

#include "hl-models/requests.h"
#include "hl-platform/host_name.h"
#include "hl-program/fatal.h"
#include "hl-server/config.h"
#include "hl-server/endpoints/answers.h"
#include "hl-server/endpoints/api_key_check.h"
#include "hl-server/endpoints/cors.h"
#include "hl-server/endpoints/extension_cors.h"
#include "hl-server/endpoints/host_check.h"
#include "hl-server/endpoints/routes.h"
#include "hl-server/endpoints/web_files.h"
#include "hl-server/profile.h"
#include "hl-server/version.h"

namespace hl::server {
namespace {

constexpr log::Target kLog{"hl_server::endpoints"};

constexpr std::chrono::seconds kStopGrace{1};

http::Response server_info(const ServerState& state, bool testing) {
    const Info info{.hostname = platform::host_name(),
                    .version = version_string(),
                    .testing = testing,
                    .profile = stored_profile(),
                    .device_id = state.device_id};
    return respond_json(json::to_text(info, serialize_info));
}

Result<Router> mount_routes(const HLConfig& config) {
    Router router;
    router.mount("/", dashboard_routes(embedded_assets()));
    // The handler keeps its own copy of the testing flag, so this route does not refer to the
    // configuration after the build.
    router.mount(
        "/api/0/info",
        {{"GET", "/", [testing = config.testing](Call& call) { return server_info(call.state, testing); }}});
    for (const auto routes : {event_write_routes, event_read_routes, bucket_routes, bucket_export_routes}) {
        router.mount("/api/0/buckets", routes());
    }
    router.mount("/api/0/query", query_routes());
    router.mount("/api/0/import", import_routes());
    router.mount("/api/0/export", export_routes());
    router.mount("/api/0/settings", settings_routes());
    // Backwards, so that "a/b" comes before "a".
    for (const auto& [name, folder] : config.custom_static | std::views::reverse) {
        HL_TRY(mount_custom_static(router, name, folder));
    }
    return router;
}

// The road of every request. Nothing in it changes once the server runs, but for what `state` guards itself.
struct Pipeline {
    std::unique_ptr<ServerState> state;
    Cors cors;
    ExtensionCorsScope extension_scope;
    HostCheck host_check;
    ApiKeyCheck api_key_check;
    Router router;

    // Needs the finished router: assigning the result of mount_routes replaces the whole object,
    // and guard routes mounted before that would be lost.
    void start_guards() {
        Cors::on_start(router);
        ExtensionCorsScope::on_start(router);
        host_check.on_start(router);
        api_key_check.on_start(router);
    }

    // The guards return nothing. HostCheck, for one, refuses by rerouting the request, so the
    // later steps still run and the router produces the refusal. That is why a refusal gets the
    // security headers too. The guards must stay ahead of the routing, or the route would have
    // done its work before the check.
    [[nodiscard]] http::Response answer(http::Request& request) const {
        cors.on_request(request);
        extension_scope.on_request(request);
        host_check.on_request(request);
        api_key_check.on_request(request);

        http::Response response = router.route(*state, request);

        add_security_headers(response);
        if (!extension_scope.blocks(request)) cors.on_response(request, response);
        return response;
    }
};

}  // namespace

void add_security_headers(http::Response& response) {
    for (const auto& [name, value] : {std::pair{"X-Content-Type-Options", "nosniff"},
                                      {"X-Frame-Options", "SAMEORIGIN"},
                                      {"Permissions-Policy", "interest-cohort=()"}}) {
        if (response.headers.find(name)) {
            kLog.warn("Response already has a {} header; leaving it", name);
        } else {
            response.headers.add(name, value);
        }
    }
}

Result<std::unique_ptr<HttpServer>> build_http_server(std::unique_ptr<ServerState> state,
                                                      const HLConfig& config) {
    kLog.info("Starting hl-server at {}:{}", config.address, config.port);
    // The router starts out empty because mounting can fail, and that error has to be returned
    // from this function rather than from inside the initializer.
    const auto pipeline = std::make_shared<Pipeline>(Pipeline{
        .state = std::move(state),
        .cors = program::or_fatal_stop(cors_options(config, HL_WEB_WATCHER_EXTENSION_ID),
                                       "Failed to set up CORS"),
        .extension_scope = ExtensionCorsScope(config),
        .host_check = HostCheck(config.address),
        .api_key_check = ApiKeyCheck(config.auth.api_key),
    });
    HL_TRY_ASSIGN(pipeline->router, mount_routes(config));
    pipeline->start_guards();
    // The handler shares ownership of the pipeline, so the state and the router live as long as
    // any copy of the handler does.
    return std::make_unique<HttpServer>(
        http::ListenerOptions{.address = config.address, .port = config.port, .stop_grace = kStopGrace},
        [pipeline](http::Request& request) { return pipeline->answer(request); });
}

HttpServer::HttpServer(http::ListenerOptions options, http::Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {}

Result<> HttpServer::start() {
    auto listener = http::Listener::start(options_, handler_);
    if (!listener)
        return fail("cannot listen on {}:{}: {}", options_.address, options_.port, listener.error());
    // Set only on success. After a failed start it stays null, which wait checks for before it
    // stops the listener.
    listener_ = std::move(*listener);
    return {};
}

std::uint16_t HttpServer::port() const {
    return listener_->port();
}

void HttpServer::stop() {
    const std::lock_guard lock(mutex_);
    // Changed under the lock, so that a waiter cannot miss the notification between testing the
    // flag and going to sleep. The flag is never cleared: a stop that comes before wait lets wait
    // pass at once, and a second stop changes nothing.
    stop_requested_ = true;
    stop_changed_.notify_all();
}

void HttpServer::wait() {
    std::unique_lock lock(mutex_);
    stop_changed_.wait(lock, [this] { return stop_requested_; });
    // Released before the listener is stopped, which can take as long as the grace period. With
    // the lock held, another caller of stop would block for that time.
    lock.unlock();
    if (listener_) listener_->stop();
    log_unlogged_request_failures();
}

}  // namespace hl::server
