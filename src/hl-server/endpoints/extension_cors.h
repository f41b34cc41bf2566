#pragma once

#include <memory>
#include <vector>

#include "hl-base/bounded_log.h"
#include "hl-base/regex.h"
#include "hl-server/config.h"
#include "hl-server/endpoints/router.h"

namespace hl::server {

// The cross-origin rules admit every "moz-extension://" origin, since ours cannot be told from the others.
// Unless `cors_regex` names it, such an origin may only do what the browser watcher needs: it can never read
// history.
class ExtensionCorsScope {
public:
    explicit ExtensionCorsScope(const HLConfig& config);

    static void on_start(Router& router);
    void on_request(http::Request& request) const;

    // The answer to a blocked request gets no cross-origin headers. That is all that refuses a preflight.
    [[nodiscard]] bool blocks(const http::Request& request) const;

private:
    std::vector<Regex> trusted_;
    std::shared_ptr<log::SpacedLog> refusals_;
};

}  // namespace hl::server
