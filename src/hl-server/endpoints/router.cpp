/*
 * Finds the route for a request by method, path segments and media type, in the order of mounting.
 * Paths are split into patterns when they are mounted, and `match` compares them with the
 * request's segments and collects the open ones as arguments. The body is read only once a route
 * that wants one has been chosen, and the handler's error, if any, becomes a JSON answer.
 */
#include "hl-server/endpoints/router.h"

#include "hl-base/text.h"

namespace hl::server {
namespace {

constexpr std::size_t kMaxBodySize = 1'000'000'000;

using Segments = std::vector<std::string>;

// The segments that the pattern leaves open; none when it does not match.
std::optional<Segments> match(const Segments& pattern, const Segments& segments) {
    const bool takes_rest = !pattern.empty() && pattern.back().ends_with("..>");
    const std::size_t fixed = pattern.size() - (takes_rest ? 1 : 0);
    // An open tail may be empty: a pattern of "a" and "<x..>" has one fixed segment and matches
    // both "a" and "a/b/c".
    if (takes_rest ? segments.size() < fixed : segments.size() != fixed) return std::nullopt;

    Segments arguments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // Past the fixed part each remaining segment becomes an argument of its own.
        if (i >= fixed || pattern[i].starts_with('<')) {
            arguments.push_back(segments[i]);
        } else if (pattern[i] != segments[i]) {
            return std::nullopt;
        }
    }
    return arguments;
}

bool has_format(const http::Request& request, std::string_view format) {
    const std::string_view content_type = request.headers.find("Content-Type").value_or("");
    // A route without a format accepts any type. Parameters such as a charset are ignored.
    return format.empty() || equals_ignoring_ascii_case(http::without_parameters(content_type), format);
}

// The error is the answer.
Result<std::string, http::Response> read_body(http::BodyReader& reader) {
    // Refuses on the declared length before reading anything, so an oversized upload is not waited
    // for.
    if (reader.declared_length() > kMaxBodySize) return fail(http::status_response(413));
    auto body = reader.read(kMaxBodySize);
    if (!body) return fail(respond_error_json(catcher_error(400, "i/o error: " + body.error())));
    // Covers a body that proves too long only while it is read.
    if (body->cut) return fail(http::status_response(413));
    return std::move(body->bytes);
}

http::Response run(const Route& route, Call call) {
    // For a route without a format the body is left unread and `call.body` stays empty.
    if (!route.format.empty()) {
        auto body = read_body(call.request.body);
        if (!body) return std::move(body.error());
        call.body = std::move(*body);
    }
    auto response = route.handler(call);
    return response ? std::move(*response) : respond_error_json(response.error());
}

}  // namespace

void Router::mount(std::string_view base, std::vector<Route> routes) {
    for (Route& route : routes) {
        // The pattern is initialised before the route is moved, so `route.path` is still intact
        // when it is read.
        routes_.push_back(
            {http::Target(fmt::format("{}/{}", base, route.path)).segments(), std::move(route)});
    }
}

http::Response Router::route(ServerState& state, http::Request& request) const {
    const std::string_view method = request.method == "HEAD" ? "GET" : std::string_view(request.method);
    for (const auto& [pattern, route] : routes_) {
        // A wrong method or media type is passed over just like a wrong path, so it ends in 404
        // rather than 405 or 415.
        if (route.method != method) continue;
        auto arguments = match(pattern, request.target.segments());
        if (arguments && has_format(request, route.format))
            return run(route, {state, request, std::move(*arguments)});
    }
    // Clients of the API get the error as JSON, and other paths get a plain status answer.
    return is_under_api(request.target) ? respond_error_json(catcher_error(404)) : http::status_response(404);
}

bool is_under_api(const http::Target& target) {
    return !target.segments().empty() && target.segments().front() == "api";
}

bool has_path(const http::Target& target, std::string_view pattern) {
    return match(http::Target(pattern).segments(), target.segments()).has_value();
}

}  // namespace hl::server
