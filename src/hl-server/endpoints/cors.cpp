/*
 * Decides which origins may call the server. `cors_options` gathers the exact origins and compiles
 * the patterns once; `allows` then judges the Origin header both for `on_request`, which reroutes
 * a refused request, and for `on_response`, which adds the headers. Exact origins are normalized
 * on both sides, in the list and in the request, so that they compare as equal texts.
 */
#include "hl-server/endpoints/cors.h"

#include <algorithm>

#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-server/endpoints/host_check.h"
#include "hl-server/endpoints/refusal.h"

namespace hl::server {
namespace {

constexpr Refusal kRefusal{
    "/cors_fairing", 403,
    "This origin may not call the server. Add it to 'cors' in config.toml to allow it."};

// Where the dashboard's development server listens.
constexpr std::uint16_t kDevelopmentPort = 27180;

// To a browser these two names are different origins, even when they lead to the same server, so
// each needs an entry.
void add_local_origins(Cors& cors, std::uint16_t port) {
    cors.origins.push_back(fmt::format("http://127.0.0.1:{}", port));
    cors.origins.push_back(fmt::format("http://localhost:{}", port));
}

// The dashboard's own page, where the server listens on another address, such as ::1: a browser sends its
// origin with every write.
void add_own_origins(Cors& cors, const HLConfig& config) {
    const AddressNames own = address_names(config.address);
    for (const std::string& name : {own.configured, own.in_url}) {
        cors.origins.push_back(fmt::format("http://{}:{}", name, config.port));
    }
}

// As a browser writes it.
std::string normalize_origin(std::string_view text) {
    std::string origin = ascii_lower(text);
    if (origin.ends_with('/') && !origin.ends_with("://")) origin.pop_back();
    const std::string_view default_port = origin.starts_with("https:") ? ":443" : ":80";
    if (origin.ends_with(default_port)) origin.resize(origin.size() - default_port.size());
    return origin;
}

}  // namespace

Result<Cors> cors_options(const HLConfig& config, std::string_view web_watcher_extension_id) {
    Cors cors;
    add_local_origins(cors, config.port);
    add_own_origins(cors, config);
    cors.origins.insert(cors.origins.end(), config.cors.begin(), config.cors.end());
    if (config.testing) add_local_origins(cors, kDevelopmentPort);
    if (!web_watcher_extension_id.empty()) {
        cors.origins.push_back(fmt::format("chrome-extension://{}", web_watcher_extension_id));
    }
    // Has to follow the last push_back, since `allows` compares with normalized text only.
    std::ranges::transform(cors.origins, cors.origins.begin(), normalize_origin);

    // These extensions have a random origin in every browser. `ExtensionCorsScope` narrows what they may do.
    std::vector<std::string> patterns{"moz-extension://.*"};
    patterns.insert(patterns.end(), config.cors_regex.begin(), config.cors_regex.end());
    if (config.testing) patterns.emplace_back("chrome-extension://.*");
    for (const std::string& pattern : patterns) {
        HL_TRY_ASSIGN(Regex compiled, Regex::compile(pattern, Regex::Anchor::WholeText));
        cors.patterns.push_back(std::move(compiled));
    }
    return cors;
}

bool Cors::allows(std::string_view origin) const {
    const std::string normal = normalize_origin(origin);
    return std::ranges::find(origins, normal) != origins.end() ||
           std::ranges::any_of(patterns, [&](const Regex& pattern) {
               return pattern.is_match(origin).value_or(false) || pattern.is_match(normal).value_or(false);
           });
}

void Cors::on_start(Router& router) {
    kRefusal.mount(router);
    // The answer is an empty 204 for whatever path; what the browser looks for in it is added by
    // `on_response`.
    router.mount("/", {{"OPTIONS", "/<path..>", [](Call&) { return http::Response{.status = 204}; }}});
}

void Cors::on_request(http::Request& request) const {
    const auto origin = request.headers.find("Origin");
    // A request without an Origin header is not judged here at all.
    if (!origin || allows(*origin)) return;
    refusals->log("Origin '{}' not allowed, denying request", log::quoted_part(utf8::lossy(*origin)));
    kRefusal.reroute(request);
}

void Cors::on_response(const http::Request& request, http::Response& response) const {
    const auto origin = request.headers.find("Origin");
    // Judged anew, because nothing is kept from `on_request`.
    if (!origin || !allows(*origin)) return;
    // The header can name just one origin, so the caller's own is sent back. Vary then keeps a
    // cache from serving this answer to another origin.
    response.headers.add("Access-Control-Allow-Origin", *origin);
    response.headers.add("Vary", "Origin");
    // The remaining headers have a meaning only in the answer to a preflight.
    if (request.method != "OPTIONS") return;
    response.headers.add("Access-Control-Allow-Methods", "GET, POST, DELETE");
    if (const auto wanted = request.headers.find("Access-Control-Request-Headers")) {
        response.headers.add("Access-Control-Allow-Headers", *wanted);
    }
}

}  // namespace hl::server
