/*
 * Puts a ClientError into words: text() and text_with_cause() for messages, debug_text for
 * diagnostics. Both styles draw on one table, wording_of, so a new kind needs its name and its
 * sentence there only. Parts that are empty are left out, together with the words around them.
 */
#include "client/client_error.h"

#include "hl-base/text.h"

namespace hl::client {
namespace {

struct KindWording {
    std::string_view name;
    std::string_view text;
};

KindWording wording_of(const ClientError& error) {
    switch (error.kind) {
        case ClientError::Kind::Builder: return {"Builder", "builder error"};
        case ClientError::Kind::Redirect: return {"Redirect", "error following redirect"};
        case ClientError::Kind::Status:
            // `status` is set for this kind only and lies from 400 to 599, so one bound is enough:
            // 404 is the client's error, 500 the server's.
            return {"Status", error.status < 500 ? "HTTP status client error" : "HTTP status server error"};
        case ClientError::Kind::Body: return {"Body", "request or response body error"};
        case ClientError::Kind::Decode: return {"Decode", "error decoding response body"};
        case ClientError::Kind::Request: break;
    }
    // Outside the switch, so that a value beyond the enumerators also gets a wording.
    return {"Request", "error sending request"};
}

}  // namespace

std::string ClientError::text() const {
    std::string text(wording_of(*this).text);
    if (kind == Kind::Status) text += fmt::format(" ({} {})", status, reason);
    if (!url.empty()) text += fmt::format(" for url ({})", url);
    return text;
}

std::string ClientError::text_with_cause() const {
    return cause.empty() ? text() : fmt::format("{}: {}", text(), cause);
}

std::string debug_text(const ClientError& error) {
    std::string text = fmt::format("ClientError {{ kind: {}", wording_of(error).name);
    if (error.kind == ClientError::Kind::Status) text += fmt::format("({})", error.status);
    if (!error.url.empty()) text += ", url: " + quoted_text(error.url);
    if (!error.cause.empty()) text += ", source: " + quoted_text(error.cause);
    return text + " }";
}

}  // namespace hl::client
