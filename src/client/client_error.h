#pragma once

#include <fmt/core.h>

#include <string>

#include "hl-base/result.h"

namespace hl::client {

// Why a request failed.
struct ClientError {
    enum class Kind {
        Builder,   // it could not be prepared
        Request,   // no reply: no connection, a reset, a time-out
        Redirect,  // a redirection could not be followed
        Status,    // the reply has a status from 400 to 599
        Body,      // the reply broke off
        Decode,    // the reply is not the JSON that was expected
    };

    Kind kind = Kind::Request;
    int status = 0;      // for `Status` only, as is `reason`
    std::string reason;  // "Not Found"
    std::string url;     // may be empty, as may `cause`
    std::string cause;

    // "HTTP status client error (404 Not Found) for url (http://…)". This is how it is formatted.
    [[nodiscard]] std::string text() const;
    // The same, followed by ": " and the cause when there is one.
    [[nodiscard]] std::string text_with_cause() const;
};

// For diagnostics: `ClientError { kind: Status(404), url: "http://…" }`.
[[nodiscard]] std::string debug_text(const ClientError& error);

template <class T = void>
using ClientResult = Result<T, ClientError>;

}  // namespace hl::client

template <>
struct fmt::formatter<hl::client::ClientError> : fmt::formatter<fmt::string_view> {
    auto format(const hl::client::ClientError& error, fmt::format_context& context) const {
        return fmt::formatter<fmt::string_view>::format(error.text(), context);
    }
};
