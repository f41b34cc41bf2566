// Paths to and from text. `path::string()` and `path(std::string)` go through the ANSI code page on Windows,
// so anything that may not be ASCII takes these functions.
#pragma once

#include <fmt/core.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hl::platform {

[[nodiscard]] std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8, which is ill formed where the path is not valid Unicode. `path_from_utf8` gives the very
// same path back.
[[nodiscard]] std::string path_bytes(const std::filesystem::path& path);

// None when the path is not valid Unicode.
[[nodiscard]] std::optional<std::string> path_to_utf8(const std::filesystem::path& path);

// For messages, with U+FFFD for what is not valid Unicode. A path formats as this text.
[[nodiscard]] std::string path_display(const std::filesystem::path& path);

// The same between double quotes, escaped as by `quoted_text`.
[[nodiscard]] std::string path_quoted(const std::filesystem::path& path);

// Whether this system's file names cannot hold the character: a separator, and on Windows also the control
// characters and <>:"|?*.
[[nodiscard]] bool is_forbidden_in_file_name(char c);

}  // namespace hl::platform

template <>
struct fmt::formatter<std::filesystem::path> : fmt::formatter<fmt::string_view> {
    auto format(const std::filesystem::path& path, fmt::format_context& context) const {
        return fmt::formatter<fmt::string_view>::format(hl::platform::path_display(path), context);
    }
};
