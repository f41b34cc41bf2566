/*
 * Checks the reading, arithmetic and printing of timestamps against tables of literal texts. The
 * parsers run through outcome, which turns success and failure alike into one string, so a single
 * table can mix accepted and refused inputs. The later tests build their values with at and probe
 * the limits: leap seconds, the ends of 64-bit nanosecond counts, and results that would leave the
 * range.
 */
#include "hl-base/time.h"

#include <cmath>

#include "support/results.h"

namespace hl {
namespace {

using namespace std::chrono_literals;
using test::at;

constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";

// Gives the reformatted time or the error text, so a case passes only with the right value or the
// right reason for refusal.
std::string outcome(const Result<Timestamp>& time) {
    return time ? format_timestamp_json(*time) : time.error();
}

// Both readers must give the same text, errors included. The offset is subtracted: 01:30 at +01:30
// is midnight UTC. One case writes its offset with U+2212 instead of a hyphen. Digits after the
// ninth of a fraction are cut off, not rounded, and output pads a fraction to three, six or nine
// digits.
TEST(Time, BothReadersAgreeOnRfc3339) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"2024-01-01T01:30:00+01:30", "2024-01-01T00:00:00Z"},
        {"2023-12-31 23:00:00−01:00", "2024-01-01T00:00:00Z"},
        {"2024-02-29t00:00:05.12z", "2024-02-29T00:00:05.120Z"},
        {"2024-01-01T00:00:00.000100Z", "2024-01-01T00:00:00.000100Z"},
        {"1969-12-31T23:59:59.1234567891Z", "1969-12-31T23:59:59.123456789Z"},
        {"2016-12-31T23:59:60.5Z", "2016-12-31T23:59:60.500Z"},
        {"2023-02-29T00:00:00Z", kOutOfRange},
        {"2024-01-01T24:00:00Z", kOutOfRange},
        {"2024-01-01T00:00:00+24:00", kOutOfRange},
        {"2024-01-01T00:00:00+00:60", kOutOfRange},
        {"2024-01-01_00:00:00Z", kInvalid},
        {"2024-01-01T00:00:00.Z", kInvalid},
        {"2024-01-01T00:00:00", kTooShort},
        {"2024-01-01", kTooShort},
        {"2024-01-01T00:00:00Z x", "trailing input"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(outcome(parse_timestamp_lenient(text)), expected) << text;
        EXPECT_EQ(outcome(parse_timestamp_strict(text)), expected) << text;
    }
}

// For the strict reader just the refusal is checked, not its message. A short year is taken
// literally, so 24 is the year 24 and not 2024. The range applies after conversion to UTC: the
// first minute of year -262143 at +00:01 lies one minute before the earliest timestamp.
TEST(Time, OnlyTheLenientReaderTakesLooserForms) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"2024-01-01 00:00:00 utc", "2024-01-01T00:00:00Z"},
        {"2024-1-1T0:0:0+0000", "2024-01-01T00:00:00Z"},
        {" 2024 - 01 - 01T 00 : 00 : 00 Z\u00A0", "2024-01-01T00:00:00Z"},
        {"24-01-01T00:00:00Z", "0024-01-01T00:00:00Z"},
        {"-1-03-01T00:00:00Z", "-0001-03-01T00:00:00Z"},
        {"+262142-12-31T23:59:59Z", "+262142-12-31T23:59:59Z"},
        {"-262143-01-01T00:00:00Z", "-262143-01-01T00:00:00Z"},
        {"+262143-01-01T00:00:00Z", kOutOfRange},
        {"-262143-01-01T00:00:00+00:01", kOutOfRange},
        {"+99999999999999999999-01-01T00:00:00Z", kOutOfRange},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(outcome(parse_timestamp_lenient(text)), expected) << text;
        EXPECT_FALSE(parse_timestamp_strict(text)) << text;
    }
}

// Blanks may stand before a number but not before a hyphen, unlike in the lenient timestamp
// reader: " 2024-1- 5" is read, "2024 -01-05" is refused.
TEST(Time, ADateReadsAsItsMidnightInUtc) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"2024-01-05", "2024-01-05T00:00:00Z"},
        {" 2024-1- 5", "2024-01-05T00:00:00Z"},
        {"+2024-01-05", "2024-01-05T00:00:00Z"},
        {"2024-01-05x", "trailing input"},
        {"2024-01-05T00:00:00Z", "trailing input"},
        {"2024-01", kTooShort},
        {"2024 -01-05", kInvalid},
        {"05.01.2024", kInvalid},
        {"2024-02-30", kOutOfRange},
        {"2024-13-01", kOutOfRange},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(outcome(parse_date(text)), expected) << text;
}

TEST(Time, ALeapSecondSortsBeforeTheNextMinute) {
    EXPECT_LT(at("2016-12-31T23:59:59.9Z"), at("2016-12-31T23:59:60Z"));
    EXPECT_LT(at("2016-12-31T23:59:60.9Z"), at("2017-01-01T00:00:00Z"));
}

TEST(Time, NanosecondCountsEndExactlyWhereSixtyFourBitsDo) {
    const Timestamp first = at("1677-09-21T00:12:43.145224192Z");
    // This is 9223372036.854775807 seconds after the epoch. One nanosecond beyond either end is
    // still a Timestamp, but has no 64-bit count.
    const Timestamp last = at("2262-04-11T23:47:16.854775807Z");
    EXPECT_EQ(first.unix_nanos(), INT64_MIN);
    EXPECT_EQ(last.unix_nanos(), INT64_MAX);
    EXPECT_EQ(Timestamp::from_unix_nanos(INT64_MIN), first);
    EXPECT_FALSE((first - 1ns).unix_nanos());
    EXPECT_FALSE((last + 1ns).unix_nanos());
}

// Results outside the range stop at its nearest end instead of wrapping. That covers negating
// Duration::min(), whose magnitude is one more than the maximum, and converting a count of minutes
// too large for nanoseconds.
TEST(Time, ArithmeticStopsAtTheEndsOfTheRange) {
    EXPECT_EQ(at("2024-01-01T00:00:00.25Z") - 1500ms, at("2023-12-31T23:59:58.75Z"));
    EXPECT_EQ(format_timestamp_json(Timestamp::max() + Duration::max()), "+262142-12-31T23:59:59.999999999Z");
    EXPECT_EQ(Timestamp::min() + Duration::min(), Timestamp::min());
    EXPECT_EQ(Timestamp::min() - Timestamp::max(), Duration::min());
    EXPECT_EQ(Duration::max() + 1ns, Duration::max());
    EXPECT_EQ(-Duration::min(), Duration::max());
    EXPECT_EQ(Duration(std::chrono::minutes::max()), Duration::max());
}

TEST(Time, SecondsRoundToNanosecondsAwayFromZero) {
    EXPECT_EQ(duration_from_seconds(0.1), Duration(100ms));
    // Halves go away from zero: 2.5 ns becomes 3 and -0.5 ns becomes -1.
    EXPECT_EQ(duration_from_seconds(0.0000000025), Duration(3ns));
    EXPECT_EQ(duration_from_seconds(-0.0000000005), Duration(-1ns));
    // Doubles of this size lie about 1.9 microseconds apart, so the exact limit cannot be written;
    // the nearest one must still give the maximum, while 9223372037 is refused.
    EXPECT_EQ(duration_from_seconds(9223372036.854776), Duration::max());
    EXPECT_EQ(duration_from_seconds(-9223372036.854776), Duration::min());
    EXPECT_FALSE(duration_from_seconds(9223372037));
    EXPECT_FALSE(duration_from_seconds(std::nan("")));
}

TEST(Time, FormatsALocalReadingWithItsOffset) {
    // The offset is -12600 seconds: 02:05:09 less 3:30 is 22:35:09 on the day before, which also
    // crosses into February.
    constexpr int kOffset = -(3 * 3600 + 30 * 60);
    EXPECT_EQ(format_civil_time("%Y-%m-%dT%H-%M-%S%z", at("2025-03-01T02:05:09Z").to_civil(kOffset), kOffset),
              "2025-02-28T22-35-09-0330");
}

}  // namespace
}  // namespace hl
