#pragma once

#include <string>
#include <string_view>

namespace hl::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
    char32_t code_point;  // kReplacement when not valid
    std::size_t length;   // in bytes, at least 1; when not valid, the bytes that one replacement stands for
    bool valid;
};

// The first character of a text that is not empty.
[[nodiscard]] Decoded decode(std::string_view text);

void append(std::string& out, char32_t code_point);

// The length of the longest start of `text` that is well formed.
[[nodiscard]] std::size_t valid_length(std::string_view text);

[[nodiscard]] inline bool is_valid(std::string_view text) {
    return valid_length(text) == text.size();
}

// The text with U+FFFD in place of each ill-formed sequence.
[[nodiscard]] std::string lossy(std::string_view text);

// The number of characters.
[[nodiscard]] std::size_t length(std::string_view text);

}  // namespace hl::utf8
