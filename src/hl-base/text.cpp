/*
 * Maps case, splits, trims and escapes UTF-8 text. The trimming and escaping functions decode one
 * character at an end of a view, act on it and cut it off, so the shrinking view is their loop's
 * whole state. Both escaping functions ask one table for short forms before they fall back on a
 * hexadecimal number.
 */
#include "hl-base/text.h"

#include <fmt/format.h>

#include <algorithm>

#include "hl-base/regex.h"
#include "hl-base/utf8.h"

namespace hl {
namespace {

// The pattern engine is the one library here that has Unicode's tables.
bool is_shown_as_number(char32_t code_point, std::string_view character) {
    if (code_point < 0x80) return code_point < ' ' || code_point == 0x7F;
    // Compiled once, on first use, and never freed, so it stays usable while other static objects
    // are destroyed.
    static const auto* const unprintable =
        new Regex(Regex::compile(R"([\p{C}\p{Z}\p{Grapheme_Extend}])").value());
    // A match that ends in an error counts as unprintable: the number is the form that hides
    // nothing.
    return unprintable->is_match(character).value_or(true);
}

bool is_control_or_line_separator(char32_t code_point) {
    return code_point < ' ' || (code_point >= 0x7F && code_point <= 0x9F) || code_point == 0x2028 ||
           code_point == 0x2029;
}

// An empty result means there is no short form. NUL yields a backslash and a zero, so it is not
// mistaken for that.
std::string_view short_escape(char32_t code_point) {
    switch (code_point) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\t': return "\\t";
        case '\r': return "\\r";
        case '\n': return "\\n";
        case '\0': return "\\0";
        default: return {};
    }
}

std::string number_escape(char32_t code_point) {
    return fmt::format("\\u{{{:x}}}", static_cast<unsigned>(code_point));
}

std::string byte_escape(char byte) {
    return fmt::format("\\x{{{:02x}}}", static_cast<unsigned char>(byte));
}

}  // namespace

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = ascii_lower(c);
    return lower;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::optional<unsigned> hex_digit_value(char c) {
    if (is_ascii_digit(c)) return static_cast<unsigned>(c - '0');
    const char lower = ascii_lower(c);
    if (lower >= 'a' && lower <= 'f') return static_cast<unsigned>(lower - 'a' + 10);
    return std::nullopt;
}

std::string to_lower(std::string_view text) {
    static const auto* const everything = new Regex(Regex::compile("(?s).+").value());
    // One match spans the whole text, line feeds included, and the template puts it back in lower
    // case. A "$1" in the text itself is left alone, since only the template is expanded. An empty
    // text has no match and comes back empty.
    return everything->substitute(utf8::lossy(text), "\\L$0").value();
}

bool consume_prefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// `separator` must not be empty, because each round moves on by cutting it off. The fields are
// views into `text`: "a,,b" gives "a", "" and "b".
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> fields;
    for (auto end = text.find(separator); end != std::string_view::npos; end = text.find(separator)) {
        fields.push_back(text.substr(0, end));
        text.remove_prefix(end + separator.size());
    }
    fields.push_back(text);
    return fields;
}

// `from` must not be empty. The search goes on behind each match and never enters what was put in:
// "aaa" with "aa" to "b" gives "ba".
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    for (auto at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
        out.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return out.append(text);
}

bool is_white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_start(std::string_view text) {
    while (!text.empty()) {
        const auto first = utf8::decode(text);
        if (!is_white_space(first.code_point)) break;
        text.remove_prefix(first.length);
    }
    return text;
}

std::string_view trim_end(std::string_view text) {
    while (!text.empty()) {
        // Steps back over continuation bytes, 10xxxxxx, to the byte that may begin the last
        // character.
        std::size_t start = text.size() - 1;
        while (start > 0 && (text[start] & 0xC0) == 0x80) --start;
        const auto last = utf8::decode(text.substr(start));
        // Stray continuation bytes fail the length check: in a space followed by 0x80, the space
        // decodes to one byte of two, so nothing is cut.
        if (!is_white_space(last.code_point) || start + last.length != text.size()) break;
        text.remove_suffix(last.length);
    }
    return text;
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const auto [code_point, length, valid] = utf8::decode(text);
        // Asked first, since the quote and the backslash are printable and would otherwise go out
        // bare.
        if (const auto escape = short_escape(code_point); !escape.empty()) {
            out += escape;
        } else if (valid && is_shown_as_number(code_point, text.substr(0, length))) {
            out += number_escape(code_point);
        } else {
            utf8::append(out, code_point);
        }
        text.remove_prefix(length);
    }
    return out += '"';
}

std::string escaped_controls(std::string_view text, LineFeeds line_feeds) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto [code_point, length, valid] = utf8::decode(text);
        if (!valid) {
            // A reader that takes the text for Latin-1 sees a line end in 0x85 and a terminal's escape in
            // 0x9B.
            for (const char byte : text.substr(0, length)) out += byte_escape(byte);
        } else if (!is_control_or_line_separator(code_point) ||
                   (code_point == '\n' && line_feeds == LineFeeds::Kept)) {
            // A quote or a backslash leaves here, before short_escape could see it; only control
            // characters and line separators get further.
            out += text.substr(0, length);
        } else if (const auto escape = short_escape(code_point); !escape.empty()) {
            out += escape;
        } else {
            out += number_escape(code_point);
        }
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace hl
