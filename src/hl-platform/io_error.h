#pragma once

#include <fmt/core.h>

#include <string>
#include <string_view>
#include <system_error>

#include "hl-base/result.h"

namespace hl::platform {

// A failure of the operating system. It formats as "No such file or directory (os error 2)".
class IoError {
public:
    // A code from the system, or from a `std::filesystem` call.
    explicit IoError(std::error_code code);
    // A failure that we found ourselves; it formats as `text` alone.
    IoError(std::errc kind, std::string text) : code_(std::make_error_code(kind)), text_(std::move(text)) {}

    // What the calling thread's last failed system call left behind.
    [[nodiscard]] static IoError last();
    [[nodiscard]] static IoError invalid_utf8() {
        return {std::errc::illegal_byte_sequence, "stream did not contain valid UTF-8"};
    }

    [[nodiscard]] bool is(std::errc kind) const { return code_ == kind; }
    [[nodiscard]] bool is_not_found() const { return is(std::errc::no_such_file_or_directory); }
    [[nodiscard]] bool is_already_exists() const { return is(std::errc::file_exists); }

    [[nodiscard]] const std::string& text() const { return text_; }

    // The same failure with the place where it happened, which the system's text never names:
    // "No such file or directory (os error 2) in the temporary folder /tmp/x".
    [[nodiscard]] IoError in(std::string_view place) const {
        return {code_, fmt::format("{} in {}", text_, place)};
    }

private:
    IoError(std::error_code code, std::string text) : code_(code), text_(std::move(text)) {}

    std::error_code code_;
    std::string text_;
};

template <class T = void>
using IoResult = Result<T, IoError>;

// The outcome of a call that reports through a `std::error_code`.
[[nodiscard]] inline IoResult<> io_result(std::error_code code) {
    if (code) return fail(IoError(code));
    return {};
}

}  // namespace hl::platform

template <>
struct fmt::formatter<hl::platform::IoError> : fmt::formatter<fmt::string_view> {
    auto format(const hl::platform::IoError& error, fmt::format_context& context) const {
        return fmt::formatter<fmt::string_view>::format(error.text(), context);
    }
};
