#include "hl-http/conversation.h"

#include <fmt/format.h>

#include <exception>

#include "hl-base/log.h"
#include "hl-http/request_reader.h"

namespace hl::http {
namespace {

constexpr log::Target kLog{"hl_http"};

// Up to this size, copying a body behind its head is cheaper than a second system call.
constexpr std::size_t kMaxJoinedBody = std::size_t{64} << 10;

// What the request allows the response to be.
struct Terms {
    bool head_only = false;
    bool can_chunk = false;
    bool keep_alive = false;
};

bool has_body(int status) {
    return status != 204 && status != 304;
}

std::string format_head(const Response& response, const Terms& terms) {
    std::string head;
    head.reserve(512);
    const auto out = std::back_inserter(head);
    fmt::format_to(out, "HTTP/1.1 {} {}\r\n", response.status, reason_phrase(response.status));
    for (const auto& [name, value] : response.headers)
        head.append(name).append(": ").append(value).append("\r\n");
    if (has_body(response.status) && (!response.stream || response.stream_length)) {
        fmt::format_to(out, "Content-Length: {}\r\n",
                       response.stream ? *response.stream_length : response.body.size());
    } else if (has_body(response.status) && terms.can_chunk) {
        head += "Transfer-Encoding: chunked\r\n";
    }
    if (!terms.keep_alive) head += "Connection: close\r\n";
    return head += "\r\n";
}

// A body of unknown length goes in chunks where the client takes them, and otherwise ends where the
// connection does.
Result<> send_stream(Wire& wire, const Response& response, bool can_chunk) {
    const bool chunked = can_chunk && !response.stream_length;
    std::uint64_t sent = 0;
    const auto send_piece = [&](std::string_view piece) -> Result<> {
        sent += piece.size();
        if (response.stream_length && sent > *response.stream_length) return fail("the body is too long");
        if (!chunked) return wire.send(piece);
        if (piece.empty()) return {};  // an empty chunk would end the body
        return wire.send(fmt::format("{:x}\r\n{}\r\n", piece.size(), piece));
    };
    if (!response.stream(send_piece)) return fail("the body is incomplete");
    if (response.stream_length && sent != *response.stream_length) return fail("the body is too short");
    return chunked ? wire.send("0\r\n\r\n") : Result<>();
}

Result<> send_response(Wire& wire, const Response& response, const Terms& terms) {
    std::string head = format_head(response, terms);
    if (terms.head_only || !has_body(response.status)) return wire.send(head);
    if (!response.stream && response.body.size() <= kMaxJoinedBody) return wire.send(head += response.body);
    HL_TRY(wire.send(head));
    return response.stream ? send_stream(wire, response, terms.can_chunk) : wire.send(response.body);
}

// A request that exhausts the memory must cost only its own answer.
Response call_handler(const Handler& handler, Request& request) {
    try {
        return handler(request);
    } catch (const std::exception& error) {
        kLog.error("{} {} failed: {}", request.method, request.target.path(), error.what());
        return status_response(500);
    }
}

// Whether the connection can take another request.
Result<bool> answer_next_request(Wire& wire, RequestReader& reader, const Handler& handler) {
    auto request = reader.next();
    if (!request) {
        if (request.error()) HL_TRY(send_response(wire, status_response(*request.error()), {}));
        return false;
    }
    const bool head_only = request->method == "HEAD";
    const Response response = call_handler(handler, *request);
    const Terms terms{.head_only = head_only,
                      .can_chunk = !reader.is_http_1_0(),
                      .keep_alive = !reader.is_http_1_0() && reader.can_keep_alive()};
    HL_TRY(send_response(wire, response, terms));
    return terms.keep_alive && reader.skip_body();
}

}  // namespace

void converse(Wire& wire, const Handler& handler) {
    RequestReader reader(wire);
    Result<bool> more = true;
    while (more == true) more = answer_next_request(wire, reader, handler);
    if (!more) return wire.abort();

    // Closing with input unread resets the connection, and the client would lose the answer that says why.
    wire.finish_sending();
    reader.drain();
}

}  // namespace hl::http
