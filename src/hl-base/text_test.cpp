/*
 * Pins down exact results for escaping, trimming, case mapping, integer parsing, UTF-8 repair and
 * percent-encoding, mostly at the edges of what each accepts.
 */
#include "hl-base/text.h"

#include <gtest/gtest.h>

#include "hl-base/percent.h"
#include "hl-base/utf8.h"

namespace hl {
namespace {

using namespace std::string_view_literals;

TEST(Text, TheQuotedFormShowsWhatCannotBeSeen) {
    // The sv suffix keeps the NUL, and the quote after it, in the input.
    EXPECT_EQ(quoted_text("a\"\\\t\r\n\0'"sv), R"("a\"\\\t\r\n\0'")");
    EXPECT_EQ(quoted_text("\a\x7f\u00A0\u200B e\u0301"), R"("\u{7}\u{7f}\u{a0}\u{200b} e\u{301}")");
    EXPECT_EQ(quoted_text("é日本😀"), "\"é日本😀\"");
}

TEST(Text, TrimmingAndCaseFollowUnicode) {
    EXPECT_EQ(trim("\u3000\t a\u00A0b \u2028"), "a\u00A0b");
    EXPECT_EQ(trim(" \n"), "");
    EXPECT_EQ(to_lower("HL-Ärger-БАНК-$1-Ⱥ"), "hl-ärger-банк-$1-ⱥ");
    EXPECT_EQ(to_lower(""), "");
}

TEST(Text, IntegersMustFillTheTextAndFitTheirType) {
    EXPECT_EQ(parse_integer<std::uint16_t>("+65535"), 65535);
    for (const auto* text : {"65536", "-1", "+-0", "", "1 "})
        EXPECT_FALSE(parse_integer<std::uint16_t>(text)) << text;
}

TEST(Utf8, ReplacesEachIllFormedSequenceOnce) {
    EXPECT_EQ(utf8::lossy("plain ASCII, é and 😀"), "plain ASCII, é and 😀");
    EXPECT_EQ(utf8::lossy("cut \xF0\x9F\x98"), "cut \uFFFD");
    // No valid character starts with ED A0, C0 or F4 90, so each byte counts by itself; the F0 9F
    // 98 above is a cut-off beginning and counts once.
    EXPECT_EQ(utf8::lossy("\xED\xA0\x80|\xC0\xAF|\xF4\x90"), "\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD|\uFFFD\uFFFD");
}

TEST(Percent, DecodesOnceAndLeavesBrokenEscapes) {
    EXPECT_EQ(percent_encode("a/b é~"), "a%2Fb%20%C3%A9~");
    // %25 becomes a percent sign, and the %61 that results is not decoded again.
    EXPECT_EQ(percent_decode("%2561%2f%zz%4"), "%61/%zz%4");
    EXPECT_EQ(form_encode("a b+c"), "a+b%2Bc");
    EXPECT_EQ(form_decode("a+b%2Bc"), "a b+c");
}

}  // namespace
}  // namespace hl
