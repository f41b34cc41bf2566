#pragma once

#include <string_view>

#include "hl-server/endpoints/router.h"

namespace hl::server {

// A web page can point its own host name at 127.0.0.1 and then count as this server's own origin. Its
// requests still carry that name, so a server on the loopback address answers to no other.
class HostCheck {
public:
    explicit HostCheck(std::string_view address);

    void on_start(Router& router) const;
    void on_request(http::Request& request) const;

private:
    bool enabled_;
};

}  // namespace hl::server
