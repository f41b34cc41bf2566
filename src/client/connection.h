// What every kind of client stands on: one program's way to one server.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/http_client.h"
#include "client/single_instance.h"
#include "hl-transform/url.h"

namespace hl::client {

struct ConnectionOptions {
    std::string protocol = "http";  // or "https"
    std::string host;               // an IPv6 address stands in brackets
    std::uint16_t port = 0;
    std::string client_name;
    std::optional<std::string> api_key;
    bool takes_lock = true;  // false for a client that must work beside the one that holds it
};

// While it lives, no second client of this name can open a connection to the same server.
class Connection {
public:
    // Sends nothing yet. The lock is taken last, so a failure before it leaves no trace.
    [[nodiscard]] static Result<std::shared_ptr<Connection>> open(const ConnectionOptions& options);

    // "http://127.0.0.1:5600/"
    [[nodiscard]] const std::string& baseurl() const { return baseurl_; }
    // `Url { scheme: "http", … }`
    [[nodiscard]] std::string baseurl_debug_text() const;
    [[nodiscard]] const std::string& client_name() const { return client_name_; }
    [[nodiscard]] const std::string& host_name() const { return host_name_; }

    // The address of a route below "/api/0". Each segment stays one, whatever it holds; "." and ".." are
    // dropped.
    [[nodiscard]] std::string build_api_url(std::initializer_list<std::string_view> segments) const;

    [[nodiscard]] ClientResult<Response> send(const Request& request) const { return http_.send(request); }

private:
    Connection(transform::Url url, const ConnectionOptions& options, std::optional<SingleInstance> lock);

    transform::Url url_;
    std::string baseurl_;
    std::string client_name_;
    std::string host_name_;
    HttpClient http_;
    std::optional<SingleInstance> single_instance_;
};

}  // namespace hl::client
