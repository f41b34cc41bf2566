// HTTP from a test to a server on loopback. Whatever goes wrong on the wire, half a minute of silence
// included, throws and so ends the test.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/json.h"

namespace hl::test {

struct HttpRequest {
    std::string method = "GET";
    std::string target = "/";
    // "Host: localhost" is added unless given, and so is "Content-Type: application/json" beside a body.
    std::map<std::string, std::string> headers;
    std::string body;
};

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
    [[nodiscard]] json::Value json() const;
};

// One connection, for kept-alive requests and for bytes that no decent client would send.
class HttpConnection {
public:
    explicit HttpConnection(std::uint16_t port, const std::string& address = "127.0.0.1");
    ~HttpConnection();
    HttpConnection(HttpConnection&&) noexcept;

    HttpReply request(const HttpRequest& request);

    void send(std::string_view bytes);
    // Tells the server that nothing more will come.
    void finish_sending();
    // The next reply, which may be an interim one. That to a HEAD request has no body, whatever it says.
    HttpReply receive(bool head_only = false);
    // All that comes until the server closes or aborts the connection.
    std::string receive_until_closed();

private:
    struct Wire;
    std::unique_ptr<Wire> wire_;
};

// Each on a connection of its own.
HttpReply http_request(std::uint16_t port, const HttpRequest& request);
HttpReply http_get(std::uint16_t port, std::string target);
HttpReply http_post(std::uint16_t port, std::string target, std::string json_body);
HttpReply http_delete(std::uint16_t port, std::string target);

}  // namespace hl::test
