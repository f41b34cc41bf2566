#pragma once

#include <fmt/core.h>

#include <string>
#include <vector>

#include "client/client_error.h"
#include "hl-base/result.h"
#include "hl-platform/io_error.h"

namespace hl::notify {

// A failure and what led to it. It is formatted as its message alone.
struct Error {
    std::string message;
    std::vector<std::string> causes;  // the nearest first

    Error(std::string text) : message(std::move(text)) {}
    Error(const platform::IoError& error) : message(error.text()) {}
    Error(const client::ClientError& error);

    // A failure that this one caused.
    [[nodiscard]] Error within(std::string context) const;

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
