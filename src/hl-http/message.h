// A request as a handler gets it, and the response that the handler gives.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/function_ref.h"
#include "hl-base/result.h"
#include "hl-http/headers.h"
#include "hl-http/target.h"

namespace hl::http {

struct Body {
    std::string bytes;
    bool cut = false;  // the client had more to send
};

// A request's body stays on the wire until the handler asks for it, so a refused request costs no memory.
class BodyReader {
public:
    // What Content-Length claims; none for a chunked body.
    [[nodiscard]] virtual std::optional<std::uint64_t> declared_length() const = 0;

    // Waits for the body, or for its first `limit` bytes. Call it once. It fails when the client breaks off,
    // stalls or garbles its chunks.
    [[nodiscard]] virtual Result<Body> read(std::size_t limit) = 0;

protected:
    ~BodyReader() = default;
};

// Lasts as long as the call of the handler.
struct Request {
    std::string method;
    Target target;
    Headers headers;
    BodyReader& body;
    bool is_http_1_0 = false;  // which need not name its host
};

// Of the hosts that a request names, as the client wrote them with their ports, the first that `is_own`
// refuses: that of a target in absolute form, then the Host field. RFC 9112 lets the target's host count, but
// a request that names another host in either place is none that a program of this computer sends, so a
// guard takes both. None when each that is there passes, and when neither is.
[[nodiscard]] std::optional<std::string_view> foreign_host(const Request& request,
                                                           FunctionRef<bool(std::string_view host)> is_own);

// Sends a body piece by piece. When it returns false the connection is aborted. A client of chunks then
// misses the last one; but one that reads until the connection closes may see it close as if the body were
// whole, unless the response states the length.
using SendPiece = FunctionRef<Result<void>(std::string_view piece)>;
using BodyStream = std::function<bool(SendPiece send)>;

// The listener adds the framing headers, and leaves the body out where HTTP has none (HEAD, 204, 304).
struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    BodyStream stream;  // in place of `body`, when set
    // What `stream` sends, when it is known beforehand. With it every client can tell a body that a stop or a
    // failure cuts short, even one that reads until the connection closes; and a stream that sends another
    // length fails.
    std::optional<std::uint64_t> stream_length;
};

[[nodiscard]] Response make_response(int status, std::string_view content_type, std::string body);

// "404 Not Found" as plain text: the answer when there is nothing more to say.
[[nodiscard]] Response status_response(int status);

// "Not Found" for 404.
[[nodiscard]] std::string_view reason_phrase(int status);

}  // namespace hl::http
