#include "hl-program/text_positions.h"

#include <gtest/gtest.h>

#include <string>

#include "hl-base/utf8.h"

namespace hl::program {
namespace {

// Walks from the line's start each time, which is plainly right and quadratic along a line.
std::size_t walked_offset(std::string_view text, std::size_t line, std::size_t column) {
    std::size_t offset = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (std::size_t at = 1; at < line && text.find('\n', offset) != std::string_view::npos; ++at)
        offset = text.find('\n', offset) + 1;
    for (std::size_t at = 1; at < column && offset < text.size(); ++at)
        offset += utf8::decode(text.substr(offset)).length;
    return offset;
}

std::string long_line(std::size_t characters) {
    std::string line;
    for (std::size_t i = 0; i < characters; ++i)
        line += i % 3 == 0 ? "é" : i % 7 == 0 ? "\xF0\x9F\x98\x80" : "a";
    return line;
}

TEST(TextPositions, FindsEveryPlaceAsAWalkFromItsLineStartWould) {
    const std::string texts[] = {
        "",
        "a = 1",
        "\xEF\xBB\xBFz = 'é'\r\nx\n",
        "a\xFF\xE0\x80z\xF0\x9F\n\xC3",
        long_line(300) + "\n\n" + long_line(130) + "\r\n" + long_line(64),
    };
    for (const std::string& text : texts) {
        const TextPositions positions(text);
        for (std::size_t line = 0; line <= 6; ++line) {
            for (std::size_t column = 0; column <= 700; ++column) {
                ASSERT_EQ(positions.offset_of(line, column), walked_offset(text, line, column))
                    << "line " << line << ", column " << column << " of\n"
                    << text;
            }
        }
    }
}

TEST(TextPositions, EachPlaceOnALongLineCostsAFewStepsInAnyOrder) {
    constexpr std::size_t kLength = 50'000;
    const std::string text = "x\n" + long_line(kLength) + "\n";
    const TextPositions positions(text);
    EXPECT_EQ(positions.steps(), kLength + 3);

    std::size_t questions = 0;
    for (std::size_t column = 1; column <= kLength; column += 5) {
        // A list's end comes before its items, and each item's end before the next one begins.
        (void)positions.offset_of(2, kLength + 1);
        (void)positions.offset_of(2, column);
        (void)positions.offset_of(2, column + 3);
        questions += 3;
    }
    EXPECT_LE(positions.steps() - (kLength + 3), questions * (TextPositions::kStride - 1));
}

}  // namespace
}  // namespace hl::program
