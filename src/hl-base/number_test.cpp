/*
 * Checks the three output forms side by side on the same values, then the edges of `parse_double`.
 * Results are compared as text in the first test, which also tells -0.0 from 0.0, something that
 * == on doubles cannot do.
 */
#include "hl-base/number.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hl {
namespace {

// The rows around 1e-4, 1e-5 and 1.5e-7 show the lower switch, where the debug form changes before
// the JSON one; 1e15 and 1e16 show the upper switch, which they share.
TEST(Number, TheThreeFormsSwitchToAnExponentAtDifferentPoints) {
    const struct {
        double value;
        std::string_view json, plain, debug;
    } cases[] = {
        {5, "5.0", "5", "5.0"},
        {-0.0, "-0.0", "-0", "-0.0"},
        {-12.25, "-12.25", "-12.25", "-12.25"},
        {1e-4, "0.0001", "0.0001", "0.0001"},
        {1e-5, "0.00001", "0.00001", "1e-5"},
        {1.5e-7, "1.5e-7", "0.00000015", "1.5e-7"},
        {1e15, "1000000000000000.0", "1000000000000000", "1000000000000000.0"},
        {1e16, "1e16", "10000000000000000", "1e16"},
        {1e23, "1e23", "100000000000000000000000", "1e23"},
        {-HUGE_VAL, "null", "-inf", "-inf"},
        {std::nan(""), "null", "NaN", "NaN"},
    };
    for (const auto& [value, json, plain, debug] : cases) {
        std::string text;
        append_double_json(text, value);
        EXPECT_EQ(text, json);
        EXPECT_EQ(format_double_plain(value), plain);
        EXPECT_EQ(format_double_debug(value), debug);
    }
}

TEST(Number, ParsingTellsOverflowFromUnderflow) {
    EXPECT_EQ(parse_double("+1."), 1.0);
    EXPECT_EQ(parse_double(std::string(400, '9')), HUGE_VAL);
    // The first nonzero digit stands three places after the point, so the value is near 10^996 and
    // overflows despite its small digits.
    EXPECT_EQ(parse_double("-0.001e999"), -HUGE_VAL);
    EXPECT_EQ(parse_double("0." + std::string(400, '0') + "1"), 0.0);
    // The exponent does not fit 64 bits, so only its minus sign can tell that this is an
    // underflow.
    EXPECT_EQ(parse_double("1e-99999999999999999999"), 0.0);
    for (const auto* text : {"", "+-1", " 1", "1x", "0x10", "nan(1)"})
        EXPECT_FALSE(parse_double(text)) << text;
}

}  // namespace
}  // namespace hl
