/*
 * Turns away requests under /api that lack the configured bearer key. The constructor fixes key_,
 * and on_start and on_request both test it for emptiness, so the refusal is mounted whenever a
 * request can be rerouted to it.
 */
#include "hl-server/endpoints/api_key_check.h"

#include "hl-base/crypto.h"
#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-server/endpoints/refusal.h"

namespace hl::server {
namespace {

constexpr log::Target kLog{"hl_server::endpoints::apikey"};
constexpr Refusal kRefusal{"/apikey_fairing", 401,
                           "Missing or invalid API key. Set 'Authorization: Bearer <key>' header."};

}  // namespace

ApiKeyCheck::ApiKeyCheck(const std::optional<std::string>& key)
    : key_(key.value_or("")),
      refusals_(std::make_shared<log::SpacedLog>(kLog, log::Level::Info, "refused requests")) {
    if (key && key->empty()) {
        kLog.warn(
            "api_key is set to an empty string — authentication is disabled. Set a non-empty key to enable "
            "auth.");
    }
}

void ApiKeyCheck::on_start(Router& router) const {
    if (key_.empty()) {
        kLog.debug("API key authentication is disabled");
    } else {
        kRefusal.mount(router);
    }
}

void ApiKeyCheck::on_request(http::Request& request) const {
    // Preflights pass because a browser sends them without the Authorization header.
    if (key_.empty() || request.method == "OPTIONS" || !is_under_api(request.target)) return;
    std::string_view credentials = request.headers.find("Authorization").value_or("");
    // A missing header reads as "" and fails at the prefix. Once "Bearer " is taken off, the bare
    // key is compared in constant time, so that the duration does not tell how much of it fits.
    if (consume_prefix(credentials, "Bearer ") && constant_time_equals(credentials, key_)) return;
    if (has_path(request.target, "/api/0/info")) return;

    // Never the query: a client that gets it wrong may well have put the key there.
    refusals_->log("API key check failed for {}", log::quoted_part(utf8::lossy(request.target.path())));
    kRefusal.reroute(request);
}

}  // namespace hl::server
