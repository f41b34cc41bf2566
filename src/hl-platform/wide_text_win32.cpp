/*
 * Converts between UTF-8 and UTF-16 one character at a time. Both directions let a surrogate
 * without a partner through as a value of its own, which a strict converter would refuse.
 */
#include "hl-platform/wide_text_win32.h"

#include "hl-base/utf8.h"

namespace hl::platform {
namespace {

constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kBeyondOneUnit = 0x10000;

// Clearing the low ten bits maps 0xDC00 to 0xDFFF onto 0xDC00, and likewise for the high half.
bool is_among(char32_t surrogates, char32_t unit) {
    return (unit & ~char32_t{0x3FF}) == surrogates;
}

// Catches the three-byte form of a surrogate before the ordinary decoder sees it: ED A0 80 gives
// 0xD000 | 0x20 << 6 | 0, which is 0xD800.
utf8::Decoded decode_with_surrogates(std::string_view text) {
    const auto byte = [&](std::size_t i) -> char32_t { return static_cast<unsigned char>(text[i]); };
    if (text.size() >= 3 && byte(0) == 0xED && (byte(1) & 0xE0) == 0xA0 && (byte(2) & 0xC0) == 0x80) {
        return {0xD000 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F), 3, false};
    }
    return utf8::decode(text);
}

}  // namespace

std::wstring widen(std::string_view text) {
    std::wstring wide;
    while (!text.empty()) {
        const utf8::Decoded character = decode_with_surrogates(text);
        text.remove_prefix(character.length);
        if (character.code_point < kBeyondOneUnit) {
            wide += static_cast<wchar_t>(character.code_point);
        } else {
            // U+1F600 leaves 0xF600, whose upper bits give 0xD83D and lower ten 0xDE00.
            const char32_t bits = character.code_point - kBeyondOneUnit;
            wide += static_cast<wchar_t>(kHighSurrogates + (bits >> 10));
            wide += static_cast<wchar_t>(kLowSurrogates + (bits & 0x3FF));
        }
    }
    return wide;
}

std::string narrow(std::wstring_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t value = text[i];
        if (is_among(kHighSurrogates, value) && i + 1 < text.size() &&
            is_among(kLowSurrogates, text[i + 1])) {
            // The increment consumes the low half, which the loop would otherwise append again.
            value = kBeyondOneUnit + ((value - kHighSurrogates) << 10) + (text[++i] - kLowSurrogates);
        }
        utf8::append(bytes, value);
    }
    return bytes;
}

}  // namespace hl::platform
