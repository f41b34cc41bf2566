// Small operations on UTF-8 text.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

[[nodiscard]] constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
[[nodiscard]] constexpr bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] constexpr bool is_ascii_alphanumeric(char c) {
    return is_ascii_digit(c) || is_ascii_letter(c);
}
[[nodiscard]] constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] std::string ascii_lower(std::string_view text);
[[nodiscard]] bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
[[nodiscard]] std::optional<unsigned> hex_digit_value(char c);

// Unicode's lower-case mapping, character by character. Ill-formed bytes become U+FFFD.
[[nodiscard]] std::string to_lower(std::string_view text);

[[nodiscard]] inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Removes `prefix` from the front of `text` when it stands there.
bool consume_prefix(std::string_view& text, std::string_view prefix);

// Every field, the empty ones included; an empty text is one empty field.
[[nodiscard]] std::vector<std::string_view> split(std::string_view text, std::string_view separator);

[[nodiscard]] std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Unicode's White_Space property, and the text without such characters at its ends.
[[nodiscard]] bool is_white_space(char32_t c);
[[nodiscard]] std::string_view trim_start(std::string_view text);
[[nodiscard]] std::string_view trim_end(std::string_view text);
[[nodiscard]] std::string_view trim(std::string_view text);

// The text between double quotes, as messages show it: \" \\ \t \r \n \0, and \u{hex} for every other
// character that cannot be printed or is a combining mark.
[[nodiscard]] std::string quoted_text(std::string_view text);

// The text with each control character and line separator written as those messages write it, and each
// byte that is not UTF-8 as \x{hex}, so that it cannot break a line or steer a terminal. Everything else, a
// backslash too, stays as it is. Applied again it changes nothing. With `LineFeeds::Kept` a line feed stays
// too, for text whose lines are its writer's own.
enum class LineFeeds { Escaped, Kept };
[[nodiscard]] std::string escaped_controls(std::string_view text, LineFeeds line_feeds = LineFeeds::Escaped);

// The whole text as a decimal integer within T's range; a "+" may lead.
template <class T>
[[nodiscard]] std::optional<T> parse_integer(std::string_view text) {
    if (consume_prefix(text, "+") && text.starts_with('-')) return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace hl
