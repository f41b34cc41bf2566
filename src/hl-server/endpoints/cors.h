#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/bounded_log.h"
#include "hl-base/regex.h"
#include "hl-server/config.h"
#include "hl-server/endpoints/router.h"

namespace hl::server {

// Which web pages and browser extensions may call the server. A request from any other origin is refused, and
// not merely left without the headers: a browser sends a form's POST without asking first.
struct Cors {
    std::vector<std::string> origins;  // in lower case
    std::vector<Regex> patterns;       // each matches a whole origin
    // Shared by the copies that the server makes of its checks.
    std::shared_ptr<log::SpacedLog> refusals = std::make_shared<log::SpacedLog>(
        log::Target("hl_server::endpoints::cors"), log::Level::Info, "refused requests");

    [[nodiscard]] bool allows(std::string_view origin) const;

    // Mounts the answer to preflights.
    static void on_start(Router& router);
    void on_request(http::Request& request) const;
    void on_response(const http::Request& request, http::Response& response) const;
};

// The id is that of Horalog's own browser extension; an empty one admits none. It fails on a `cors_regex`
// entry that does not compile.
[[nodiscard]] Result<Cors> cors_options(const HLConfig& config, std::string_view web_watcher_extension_id);

}  // namespace hl::server
