#include "hl-base/percent.h"

#include "hl-base/text.h"

namespace hl {

std::string percent_encode(std::string_view text, FunctionRef<bool(char)> must_encode) {
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        if (must_encode(c)) {
            const auto byte = static_cast<unsigned char>(c);
            out += {'%', kHexDigits[byte / 16], kHexDigits[byte % 16]};
        } else {
            out += c;
        }
    }
    return out;
}

std::string percent_encode(std::string_view text) {
    return percent_encode(text, [](char c) {
        return !is_ascii_alphanumeric(c) && !contains("-._~", {&c, 1});
    });
}

std::string percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto high = text[i] == '%' && i + 2 < text.size() ? hex_digit_value(text[i + 1]) : std::nullopt;
        const auto low = high ? hex_digit_value(text[i + 2]) : std::nullopt;
        if (high && low) {
            out += static_cast<char>(*high * 16 + *low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string form_encode(std::string_view text) {
    const auto must_encode = [](char c) { return !is_ascii_alphanumeric(c) && !contains("*-._ ", {&c, 1}); };
    return replace_all(percent_encode(text, must_encode), " ", "+");
}

std::string form_decode(std::string_view text) {
    return percent_decode(replace_all(text, "+", " "));
}

}  // namespace hl
