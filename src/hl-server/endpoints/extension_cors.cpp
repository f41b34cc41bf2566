/*
 * Decides whether a request from a browser extension's origin may go on, and sends one that may
 * not to a route that answers 403. The constructor compiles the configured patterns, `on_start`
 * mounts the refusing route, and `on_request` reroutes to it whatever `blocks` rejects, so the
 * route has to be mounted before requests arrive.
 */
#include "hl-server/endpoints/extension_cors.h"

#include <algorithm>

#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-server/endpoints/refusal.h"

namespace hl::server {
namespace {

constexpr log::Target kLog{"hl_server::endpoints::extension_cors"};
constexpr Refusal kRefusal{"/extension_cors_fairing", 403,
                           "This endpoint is not available to browser extension origins. "
                           "Add the origin to 'cors_regex' in config.toml to allow it."};

// The method is passed separately from the target because a preflight announces the real one in a
// header.
bool is_browser_watcher_call(std::string_view method, const http::Target& target) {
    if (equals_ignoring_ascii_case(method, "GET")) return has_path(target, "/api/0/info");
    const bool feeds_a_bucket = equals_ignoring_ascii_case(method, "POST") &&
                                (has_path(target, "/api/0/buckets/<bucket_id>") ||
                                 has_path(target, "/api/0/buckets/<bucket_id>/heartbeat"));
    // Index 3 is the bucket id, after "api", "0" and "buckets". It exists because a path pattern
    // has matched before the segment is read. The prefix is compared with its case.
    return feeds_a_bucket && target.segments()[3].starts_with("hl-watcher-web-");
}

}  // namespace

ExtensionCorsScope::ExtensionCorsScope(const HLConfig& config)
    : refusals_(std::make_shared<log::SpacedLog>(kLog, log::Level::Info, "refused requests")) {
    for (const std::string& pattern : config.cors_regex) {
        auto compiled = Regex::compile(pattern);
        if (!compiled) {
            kLog.warn("Invalid cors_regex in config, ignoring for extension scoping: {}", compiled.error());
            // One bad pattern discards those already compiled as well, so no extension origin is
            // exempt.
            trusted_.clear();
            return;
        }
        trusted_.push_back(std::move(*compiled));
    }
}

void ExtensionCorsScope::on_start(Router& router) {
    kRefusal.mount(router);
}

void ExtensionCorsScope::on_request(http::Request& request) const {
    // A preflight goes on to its normal answer even when `blocks` holds for it.
    if (request.method == "OPTIONS" || !blocks(request)) return;
    refusals_->log("Blocking extension origin Some({}) from {}",
                   quoted_text(log::quoted_part(utf8::lossy(request.headers.find("Origin").value_or("")))),
                   log::quoted_part(utf8::lossy(request.target.path())));
    kRefusal.reroute(request);
}

bool ExtensionCorsScope::blocks(const http::Request& request) const {
    const std::string_view origin = request.headers.find("Origin").value_or("");
    // The scheme is compared without regard to case. A request without an Origin counts as an
    // empty one and passes.
    if (!ascii_lower(origin).starts_with("moz-extension://")) return false;
    // A pattern that fails while matching counts as no match, so an error does not exempt the
    // origin.
    if (std::ranges::any_of(trusted_,
                            [&](const Regex& each) { return each.is_match(origin).value_or(false); })) {
        return false;
    }
    // A preflight that names no method gets an empty one, which fits none of the allowed calls.
    const std::string_view method = request.method == "OPTIONS"
                                        ? request.headers.find("Access-Control-Request-Method").value_or("")
                                        : std::string_view(request.method);
    return !is_browser_watcher_call(method, request.target);
}

}  // namespace hl::server
