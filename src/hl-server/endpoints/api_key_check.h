#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hl-base/bounded_log.h"
#include "hl-server/endpoints/router.h"

namespace hl::server {

// With a key, everything under /api but the server's description and preflights needs "Authorization: Bearer
// <key>".
class ApiKeyCheck {
public:
    // An empty key is no key.
    explicit ApiKeyCheck(const std::optional<std::string>& key);

    void on_start(Router& router) const;
    void on_request(http::Request& request) const;

private:
    std::string key_;
    std::shared_ptr<log::SpacedLog> refusals_;
};

}  // namespace hl::server
