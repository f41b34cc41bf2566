#include "hl-base/bounded_log.h"

#include <gmock/gmock.h>

namespace hl::log {
namespace {

TEST(QuotedPart, CutsALongTextWhereACharacterBegins) {
    const std::tuple<std::string, std::size_t, std::string> cases[] = {
        {"short", 5, "short"},
        {"longer", 5, "longe… (6 bytes)"},
        {"abcd\u00e9f", 5, "abcd… (7 bytes)"},
        {"ab\u20ac\u20ac", 5, "ab\u20ac… (8 bytes)"},
        {"a\U0001F4BCb", 4, "a… (6 bytes)"},
        // Bytes that are no UTF-8 have no characters to keep whole.
        {"\x80\x80\x80\x80\x80\x80", 4, "\x80\x80\x80\x80… (6 bytes)"},
        {"", 0, ""},
    };
    for (const auto& [text, limit, part] : cases) EXPECT_EQ(quoted_part(text, limit), part) << text;
}

}  // namespace
}  // namespace hl::log
