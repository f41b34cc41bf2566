/*
 * Turns away requests whose Host value is foreign to a server on a loopback address. The address
 * given at construction settles whether the check runs and which names count as the server's own.
 * A refusal does not end the request here: on_request points it at the route that on_start
 * mounted, so the check has to run before routing.
 */
#include "hl-server/endpoints/host_check.h"

#include <fmt/format.h>

#include "hl-base/text.h"
#include "hl-http/headers.h"
#include "hl-http/listener.h"
#include "hl-server/endpoints/refusal.h"
#include "hl-transform/url_host.h"

namespace hl::server {
namespace {

constexpr log::Target kLog{"hl_server::endpoints::hostcheck"};
constexpr Refusal kRefusal{"/checkheader_fairing", 400, "Host header is invalid"};

}  // namespace

AddressNames address_names(const std::string& address) {
    std::string configured = contains(address, ":") ? fmt::format("[{}]", address) : address;
    // Brackets go on first, since this call works on the host as a URL holds it. When it returns
    // nothing, both names are equal.
    std::string in_url = transform::parse_special_host(configured).value_or(configured);
    return {std::move(configured), std::move(in_url)};
}

HostCheck::HostCheck(const std::string& address)
    : enabled_(address == "localhost" || http::is_loopback_address(address)),
      own_(address_names(address)),
      refusals_(std::make_shared<log::SpacedLog>(kLog, log::Level::Info, "refused requests")) {}

void HostCheck::on_start(Router& router) const {
    if (enabled_) {
        kRefusal.mount(router);
    } else {
        kLog.warn("Host header validation is turned off, this is a security risk");
    }
}

void HostCheck::on_request(http::Request& request) const {
    if (!enabled_) return;
    // A target in absolute form is judged too, but it does not make up for the field.
    if (!request.headers.find("Host")) {
        refusals_->log("Missing 'Host' header, denying request");
    } else if (const auto host =
                   http::foreign_host(request, [this](std::string_view name) { return is_allowed(name); })) {
        refusals_->log("Host header '{}' not allowed, denying request", log::quoted_part(*host));
    } else {
        return;
    }
    kRefusal.reroute(request);
}

bool HostCheck::is_allowed(std::string_view host) const {
    const auto name = http::host_name(host);
    // A value that yields no name is refused. For the address "::1" the name to match is "[::1]",
    // with its brackets.
    return name && (http::is_loopback_name(*name) || *name == own_.configured || *name == own_.in_url);
}

}  // namespace hl::server
