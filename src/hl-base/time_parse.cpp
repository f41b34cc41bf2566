// The two timestamp readers of time.h.
#include <algorithm>
#include <limits>

#include "hl-base/text.h"
#include "hl-base/time.h"

namespace hl {
namespace {

constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTooLong = "trailing input";

constexpr std::string_view kMinusSign = "\xE2\x88\x92";

// Keeps the first fault and lets the reading run on harmlessly, so that a grammar reads as a list of its
// fields.
class Scanner {
public:
    explicit Scanner(std::string_view text) : rest_(text) {}

    // The order of the calls decides which fault is reported, since a later one is not recorded.
    void require(bool condition, std::string_view fault) {
        if (!condition && fault_.empty()) fault_ = fault;
    }

    void skip_space() {
        if (!at_digit()) rest_ = trim_start(rest_);
    }

    bool take(std::string_view word) { return consume_prefix(rest_, word); }

    bool take_any_case(std::string_view word) {
        if (!equals_ignoring_ascii_case(rest_.substr(0, word.size()), word)) return false;
        rest_.remove_prefix(word.size());
        return true;
    }

    void one_of(std::string_view characters) {
        if (rest_.empty()) return require(false, kTooShort);
        require(std::ranges::count(characters, rest_[0]) > 0, kInvalid);
        rest_.remove_prefix(1);
    }

    int number(std::size_t min_digits, std::size_t max_digits) {
        constexpr int kBeyondEveryField = 100'000'000;
        require(rest_.size() >= min_digits, kTooShort);
        int value = 0;
        std::size_t count = 0;
        // Capped at each step: 100'000'000 × 10 + 9 still fits an int, and a capped year is far
        // beyond what from_civil accepts. So a year of any length neither overflows nor slips
        // through.
        for (; count < max_digits && at_digit(); ++count)
            value = std::min(value * 10 + digit(), kBeyondEveryField);
        require(count >= min_digits, kInvalid);
        return value;
    }

    // In nanoseconds; digits beyond the ninth are dropped.
    int fraction() {
        if (!take(".")) return 0;
        require(!rest_.empty(), kTooShort);
        require(at_digit(), kInvalid);
        int nanos = 0;
        // ".12" adds 100'000'000 and 20'000'000. After nine digits the weight is 0, and the rest
        // are read without effect.
        for (int weight = 100'000'000; at_digit(); weight /= 10) nanos += weight * digit();
        return nanos;
    }

    // In seconds. `between` reads what stands between the hours and the minutes.
    int offset(auto between) {
        if (take_any_case("Z")) return 0;
        const bool negative = take("-") || take(kMinusSign);
        // With neither minus sign a plus is required, so a missing offset is a fault.
        if (!negative) one_of("+");
        const int hours = number(2, 2);
        between();
        const int minutes = number(2, 2);
        // The hours are checked in finish(), together with the minutes: 23:59 gives 86'340 seconds
        // and passes, 24:00 gives 86'400 and does not.
        require(minutes < 60, kOutOfRange);
        return (hours * 3600 + minutes * 60) * (negative ? -1 : 1);
    }

    Result<Timestamp> finish(const CivilTime& time, int offset_seconds) {
        require(rest_.empty(), kTooLong);
        require(std::abs(offset_seconds) < 24 * 3600, kOutOfRange);
        // A recorded fault wins, so from_civil below sees only readings whose grammar held. It
        // still refuses what the ranges of single fields let through, such as 30 February.
        if (!fault_.empty()) return fail(std::string(fault_));
        if (const auto instant = Timestamp::from_civil(time, offset_seconds)) return *instant;
        return fail(std::string(kOutOfRange));
    }

private:
    [[nodiscard]] bool at_digit() const { return !rest_.empty() && is_ascii_digit(rest_[0]); }

    int digit() {
        const int value = rest_[0] - '0';
        rest_.remove_prefix(1);
        return value;
    }

    // Views the caller's text, which must outlive the scanner.
    std::string_view rest_;
    std::string_view fault_;
};

int lenient_year(Scanner& in) {
    constexpr auto kAnyLength = std::numeric_limits<std::size_t>::max();
    in.skip_space();
    if (in.take("-")) return -in.number(1, kAnyLength);
    // Without a sign four digits are the most: in 12345-01-01 the 5 is met where a hyphen is due,
    // and the text is invalid.
    return in.number(1, in.take("+") ? kAnyLength : 4);
}

int lenient_field(Scanner& in, int low, int high) {
    in.skip_space();
    const int value = in.number(1, 2);
    in.require(value >= low && value <= high, kOutOfRange);
    return value;
}

int lenient_offset(Scanner& in) {
    in.skip_space();
    if (in.take_any_case("UTC")) return 0;
    return in.offset([&] {
        // Between hours and minutes may stand nothing, white space or colons, even several: +0130,
        // +01:30 and "+01 : 30" are equal.
        in.skip_space();
        while (in.take(":")) in.skip_space();
    });
}

}  // namespace

Result<Timestamp> parse_timestamp_lenient(std::string_view text) {
    Scanner in(text);
    const auto field_after = [&](std::string_view separator, int low, int high) {
        in.skip_space();
        in.one_of(separator);
        return lenient_field(in, low, high);
    };
    CivilTime time;
    time.year = lenient_year(in);
    time.month = field_after("-", 1, 12);
    time.day = field_after("-", 1, 31);
    // No white space is skipped before this, because a space may itself be the separator;
    // lenient_field skips further ones.
    in.one_of("Tt ");
    time.hour = lenient_field(in, 0, 23);
    time.minute = field_after(":", 0, 59);
    time.second = field_after(":", 0, 60);
    time.nanosecond = in.fraction();
    const int offset = lenient_offset(in);
    in.skip_space();
    return in.finish(time, offset);
}

Result<Timestamp> parse_date(std::string_view text) {
    Scanner in(text);
    CivilTime date;
    date.year = lenient_year(in);
    // Unlike in the lenient timestamp reader, no white space may stand before the hyphen.
    in.one_of("-");
    date.month = lenient_field(in, 1, 12);
    in.one_of("-");
    date.day = lenient_field(in, 1, 31);
    return in.finish(date, 0);
}

Result<Timestamp> parse_timestamp_strict(std::string_view text) {
    Scanner in(text);
    const auto field_after = [&](std::string_view separators) {
        in.one_of(separators);
        return in.number(2, 2);
    };
    // Comes first, so a text cut short is reported as such even if it also holds a wrong
    // character.
    in.require(text.size() >= std::string_view("2000-01-01T00:00:00").size(), kTooShort);
    CivilTime time;
    time.year = in.number(4, 4);
    time.month = field_after("-");
    time.day = field_after("-");
    // The clock fields are still zero, so this judges the date alone, and a 30 February is
    // reported before any fault in the time.
    in.require(Timestamp::from_civil(time).has_value(), kOutOfRange);
    time.hour = field_after("Tt ");
    time.minute = field_after(":");
    time.second = field_after(":");
    time.nanosecond = in.fraction();
    // Now the clock fields count too, ahead of any fault in the offset.
    in.require(Timestamp::from_civil(time).has_value(), kOutOfRange);
    const int offset = in.offset([&] { in.one_of(":"); });
    return in.finish(time, offset);
}

}  // namespace hl
