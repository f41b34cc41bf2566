#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hl-base/bounded_log.h"
#include "hl-server/endpoints/router.h"

namespace hl::server {

// How a configured address is named in a Host value and in the origin of the server's own pages: as it is
// configured ("127.0.0.2", "[::1]"), and as a browser writes it in a URL ("[::ffff:7f00:1]" for
// "::ffff:127.0.0.1").
struct AddressNames {
    std::string configured;
    std::string in_url;
};
[[nodiscard]] AddressNames address_names(const std::string& address);

// A web page can point its own host name at 127.0.0.1 and then count as this server's own origin. Its
// requests still carry that name, so a server on a loopback address answers to no other: to the loopback
// names and to the address as it is configured.
class HostCheck {
public:
    explicit HostCheck(const std::string& address);

    void on_start(Router& router) const;
    void on_request(http::Request& request) const;

private:
    [[nodiscard]] bool is_allowed(std::string_view host) const;

    bool enabled_;
    AddressNames own_;
    std::shared_ptr<log::SpacedLog> refusals_;
};

}  // namespace hl::server
