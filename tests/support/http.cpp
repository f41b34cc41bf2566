/*
 * Speaks HTTP/1.1 over a single TCP socket and makes asynchronous sends and reads look like
 * blocking calls with a time limit. A request is built as text and written out whole, while
 * replies are parsed from a buffer that belongs to the connection and not to the call. Bytes that
 * arrive behind one reply therefore wait there for the next. The free functions at the end open a
 * fresh connection for each request.
 */
#include "support/http.h"

#include <fmt/format.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <limits>
#include <stdexcept>

#include "hl-base/text.h"
#include "support/results.h"

namespace hl::test {

namespace asio = boost::asio;
namespace beast_http = boost::beast::http;
using boost::system::error_code;

struct HttpConnection::Wire {
    // Runs one asynchronous operation to its end, which is how it gets a time limit.
    template <class Start>
    error_code await(Start start) {
        std::optional<error_code> outcome;
        // The trailing pack swallows the byte count that async_write passes on; receive_more
        // passes the error alone.
        start([&outcome](error_code error, auto...) { outcome = error; });
        // A context that has run out of work counts as stopped. Without the restart, the next
        // run_for would return at once and its handler would never be called.
        context.restart();
        context.run_for(std::chrono::seconds(30));
        if (!outcome) throw std::runtime_error("the server is silent");
        return *outcome;
    }

    error_code receive_more() {
        std::string piece(std::size_t{64} << 10, '\0');
        return await([&](auto done) {
            socket.async_read_some(asio::buffer(piece), [&, done](error_code error, std::size_t count) {
                // Appending comes before the error is reported, so data is in the buffer by the
                // time await returns. At the end of the stream the count is 0 and nothing is
                // added.
                received.append(piece, 0, count);
                done(error);
            });
        });
    }

    asio::io_context context;
    asio::ip::tcp::socket socket{context};
    std::string received;
};

namespace {

void throw_if(const error_code& error, std::string_view action) {
    if (error) throw std::runtime_error(fmt::format("cannot {}: {}", action, error.message()));
}

}  // namespace

std::optional<std::string> HttpReply::header(std::string_view name) const {
    // Lowering the name matches what receive does to the keys, so "Content-Type" and
    // "content-type" find the same entry.
    const auto found = headers.find(ascii_lower(name));
    return found == headers.end() ? std::nullopt : std::optional(found->second);
}

json::Value HttpReply::json() const {
    // A body that does not parse is reported with its status in front: a 500 with the body oops
    // becomes "500 oops".
    return must(
        json::parse(body).map_error([this](const auto&) { return fmt::format("{} {}", status, body); }));
}

HttpConnection::HttpConnection(std::uint16_t port, const std::string& address)
    : wire_(std::make_unique<Wire>()) {
    error_code error;
    throw_if(wire_->socket.connect({asio::ip::make_address(address), port}, error), "connect");
    wire_->socket.set_option(asio::ip::tcp::no_delay(true), error);
}

HttpConnection::~HttpConnection() = default;
HttpConnection::HttpConnection(HttpConnection&&) noexcept = default;

HttpReply HttpConnection::request(const HttpRequest& request) {
    auto headers = request.headers;
    // try_emplace keeps a value the caller has set. The map's keys differ by case, so a
    // replacement must be spelled "Host" exactly, and likewise for the two below.
    headers.try_emplace("Host", "localhost");
    if (!request.body.empty()) {
        headers.try_emplace("Content-Type", "application/json");
        headers.try_emplace("Content-Length", std::to_string(request.body.size()));
    }
    std::string text = fmt::format("{} {} HTTP/1.1\r\n", request.method, request.target);
    for (const auto& [name, value] : headers) text += fmt::format("{}: {}\r\n", name, value);
    send(text + "\r\n" + request.body);
    // A reply to HEAD may announce a length with no body behind it, and a parser not told so would
    // wait for those bytes.
    return receive(request.method == "HEAD");
}

void HttpConnection::send(std::string_view bytes) {
    throw_if(wire_->await([&](auto done) { asio::async_write(wire_->socket, asio::buffer(bytes), done); }),
             "send");
}

void HttpConnection::finish_sending() {
    // Only the sending half closes, so replies can still be received.
    wire_->socket.shutdown(asio::ip::tcp::socket::shutdown_send);
}

HttpReply HttpConnection::receive(bool head_only) {
    beast_http::response_parser<beast_http::string_body> parser;
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    // Without eager parsing, put would stop behind the header, and the loop would wait for the
    // network while the body already lay in the buffer.
    parser.eager(true);
    parser.skip(head_only);
    while (true) {
        error_code error;
        // Only what the parser has consumed is erased. When two replies arrive in one read, the
        // second stays and the next call returns it without touching the socket.
        if (!wire_->received.empty())
            wire_->received.erase(0, parser.put(asio::buffer(wire_->received), error));
        // An incomplete header is no failure: its bytes remain in the buffer and are offered again
        // with more behind them.
        if (error != beast_http::error::need_more) throw_if(error, "read the reply");
        if (parser.is_done()) break;
        error = wire_->receive_more();
        // A reply with neither a length nor chunks ends where the connection does, so here the
        // close completes it. If a length was promised, the same close is an error.
        if (error == asio::error::eof && parser.is_header_done() && parser.need_eof()) break;
        throw_if(error, "receive");
    }
    HttpReply reply{.status = static_cast<int>(parser.get().result_int()),
                    .body = std::move(parser.get().body())};
    for (const auto& field : parser.get())
        reply.headers.emplace(ascii_lower(field.name_string()), field.value());
    return reply;
}

std::string HttpConnection::receive_until_closed() {
    // Any error ends the loop, a reset as well as an orderly close, whereas silence throws from
    // within receive_more. Bytes left over from an earlier receive come first in the result.
    while (!wire_->receive_more()) {
    }
    return std::exchange(wire_->received, {});
}

HttpReply http_request(std::uint16_t port, const HttpRequest& request) {
    return HttpConnection(port).request(request);
}

HttpReply http_get(std::uint16_t port, std::string target) {
    return http_request(port, {.target = std::move(target)});
}

HttpReply http_post(std::uint16_t port, std::string target, std::string json_body) {
    return http_request(port, {.method = "POST", .target = std::move(target), .body = std::move(json_body)});
}

HttpReply http_delete(std::uint16_t port, std::string target) {
    return http_request(port, {.method = "DELETE", .target = std::move(target)});
}

}  // namespace hl::test
