/*
 * Decodes, encodes and checks UTF-8 without any shared state. decode judges one sequence, and
 * valid_length repeats it until the first ill-formed one, skipping plain ASCII eight bytes at a
 * time. lossy takes the size of each bad sequence from decode too, so both agree on where text
 * resumes.
 */
#include "hl-base/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace hl::utf8 {
namespace {

bool starts_with_eight_ascii_bytes(std::string_view text) {
    std::uint64_t bytes = 0;
    if (text.size() < sizeof bytes) return false;
    // The copy allows text at any alignment, and the mask is the same for every byte, so byte
    // order does not matter.
    std::memcpy(&bytes, text.data(), sizeof bytes);
    return (bytes & 0x8080808080808080) == 0;
}

}  // namespace

Decoded decode(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {lead, 1, true};
    // 0x80 to 0xBF cannot start a sequence, 0xC0 and 0xC1 would only start overlong ones, and
    // leads above 0xF4 exceed U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return {kReplacement, 1, false};

    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Keeps the payload bits of the lead: E2 82 AC starts with 0x2, then becomes 0x82 and finally
    // 0x20AC.
    char32_t code_point = lead & (0x7FU >> length);
    // The second byte's range is what rules out overlong forms, surrogates and values above U+10FFFF.
    unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (std::size_t i = 1; i < length; ++i) {
        // A missing byte counts as 0, which is below each lower bound, so a cut-off sequence ends
        // as invalid with the i bytes accepted so far.
        const unsigned byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        if (byte < low || byte > high) return {kReplacement, i, false};
        code_point = code_point << 6 | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {code_point, length, true};
}

void append(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
        return;
    }
    const int trailing = code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
    // The cast keeps the low byte, so the shifted mask gives C0, E0 or F0: U+FFFD becomes EF BF
    // BD.
    out += static_cast<char>((0xFF80U >> trailing) | code_point >> (6 * trailing));
    for (int i = trailing - 1; i >= 0; --i) out += static_cast<char>(0x80 | (code_point >> (6 * i) & 0x3F));
}

std::size_t valid_length(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty()) {
        if (starts_with_eight_ascii_bytes(rest)) {
            rest.remove_prefix(8);
            continue;
        }
        const Decoded next = decode(rest);
        if (!next.valid) break;
        rest.remove_prefix(next.length);
    }
    return text.size() - rest.size();
}

std::string lossy(std::string_view text) {
    std::string out;
    while (true) {
        const std::size_t valid = valid_length(text);
        out += text.substr(0, valid);
        text.remove_prefix(valid);
        if (text.empty()) return out;
        append(out, kReplacement);
        // What is left starts with an ill-formed sequence of at least one byte, so the loop
        // advances.
        text.remove_prefix(decode(text).length);
    }
}

std::size_t length(std::string_view text) {
    // Counts the bytes that are not continuation bytes: "é", which is C3 A9, counts once.
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace hl::utf8
