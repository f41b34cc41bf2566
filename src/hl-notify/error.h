#pragma once

#include <fmt/core.h>

#include <string>
#include <string_view>
#include <vector>

#include "client/client_error.h"
#include "hl-base/log.h"
#include "hl-base/result.h"
#include "hl-platform/io_error.h"

namespace hl::notify {

// A failure and what led to it. It is formatted as its message alone.
//
// Its texts are the program's own, to be shown as `log::Lines`: what they quote, which may come from a file
// or a request, was escaped as the error was made (see hl-base/log.h).
struct Error {
    std::string message;
    std::vector<std::string> causes;  // the nearest first

    Error(std::string_view text) : message(escaped_controls(text)) {}
    Error(const std::string& text) : Error(std::string_view(text)) {}
    Error(const char* text) : Error(std::string_view(text)) {}
    // Keeps the line breaks of a message that the program wrote over several lines.
    Error(log::Lines text) : message(escaped_controls(text.text, LineFeeds::Kept)) {}
    Error(const platform::IoError& error) : Error(error.text()) {}
    Error(const client::ClientError& error);

    // A failure that this one caused.
    [[nodiscard]] Error within(std::string_view context) const;

    // What the program prints when it ends with this: "Error: …", and the causes below.
    [[nodiscard]] std::string report() const;
};

template <class T = void>
using NotifyResult = Result<T, Error>;

}  // namespace hl::notify

template <>
struct fmt::formatter<hl::notify::Error> : fmt::formatter<fmt::string_view> {
    auto format(const hl::notify::Error& error, fmt::format_context& context) const {
        return fmt::formatter<fmt::string_view>::format(error.message, context);
    }
};
