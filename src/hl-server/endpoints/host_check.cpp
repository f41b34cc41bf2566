#include "hl-server/endpoints/host_check.h"

#include "hl-base/utf8.h"
#include "hl-http/headers.h"
#include "hl-server/endpoints/refusal.h"

namespace hl::server {
namespace {

constexpr log::Target kLog{"hl_server::endpoints::hostcheck"};
constexpr Refusal kRefusal{"/checkheader_fairing", 400, "Host header is invalid"};

}  // namespace

HostCheck::HostCheck(std::string_view address) : enabled_(http::is_loopback_name(address)) {}

void HostCheck::on_start(Router& router) const {
    if (enabled_) {
        kRefusal.mount(router);
    } else {
        kLog.warn("Host header validation is turned off, this is a security risk");
    }
}

void HostCheck::on_request(http::Request& request) const {
    if (!enabled_) return;
    const auto host = request.headers.find("Host");
    if (host && http::is_loopback_host(*host)) return;
    if (host) {
        kLog.info("Host header '{}' not allowed, denying request", utf8::lossy(*host));
    } else {
        kLog.info("Missing 'Host' header, denying request");
    }
    kRefusal.reroute(request);
}

}  // namespace hl::server
