/*
 * Turns doubles into text and text into doubles. For output, `Decimal` splits a finite value into
 * its sign, shortest digits and decimal exponent, and the public functions choose between a plain
 * and an exponent form; values that are not finite are handled before it is built. For input,
 * `std::from_chars` does the conversion, and `is_huge` settles the numerals that it reports as out
 * of range.
 */
#include "hl-base/number.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "hl-base/text.h"

namespace hl {
namespace {

// A finite double as d.ddd × 10^exponent.
class Decimal {
public:
    // Without a precision, `to_chars` gives the fewest digits that read back the same. For -12.25
    // the text is "1.225e+01", which leaves the digits "1225", a count of 4 and the exponent 1.
    // The sign comes from `signbit`, so that -0.0 keeps it.
    explicit Decimal(double value) : negative_(std::signbit(value)) {
        char* const end = std::to_chars(text_.data(), text_.data() + text_.size(), std::abs(value),
                                        std::chars_format::scientific)
                              .ptr;
        char* const e = std::find(text_.data(), end, 'e');
        // `from_chars` takes a minus sign but no plus, so a plus is stepped over.
        std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent_);
        // Closes the gap left by the point. What lies beyond `count_` is stale, so the digits are
        // read through `digits()`.
        count_ = static_cast<std::size_t>(std::remove(text_.data(), e, '.') - text_.data());
    }

    // `whole_suffix` follows a value without a fraction.
    void append_plain(std::string& out, std::string_view whole_suffix) const {
        if (negative_) out += '-';
        if (exponent_ < 0) {
            // 1.5e-7 has the exponent -7: "0.", six zeros, then "15".
            out.append("0.").append(static_cast<std::size_t>(-exponent_ - 1), '0').append(digits());
        } else if (const auto whole = static_cast<std::size_t>(exponent_) + 1; count_ <= whole) {
            out.append(digits()).append(whole - count_, '0').append(whole_suffix);
        } else {
            out.append(digits().substr(0, whole)).append(".").append(digits().substr(whole));
        }
    }

    // Plain from 10^lowest_plain_exponent to below 10^16, otherwise with an exponent.
    void append_short(std::string& out, int lowest_plain_exponent) const {
        // The lower bound is where the callers differ: 1e-5 is "0.00001" with -5 but "1e-5" with
        // -4.
        if (exponent_ >= lowest_plain_exponent && exponent_ < 16) return append_plain(out, ".0");
        if (negative_) out += '-';
        out += text_[0];
        // A single digit gets no point: "1e23", not "1.e23".
        if (count_ > 1) out.append(".").append(digits().substr(1));
        out.append("e").append(std::to_string(exponent_));
    }

private:
    [[nodiscard]] std::string_view digits() const { return {text_.data(), count_}; }

    bool negative_;
    // Enough for the longest text: 17 digits, a point, "e", a sign and three exponent digits make
    // 23.
    std::array<char, 32> text_{};
    std::size_t count_ = 0;
    int exponent_ = 0;
};

std::string non_finite_text(double value) {
    return std::isnan(value) ? "NaN" : value < 0 ? "-inf" : "inf";
}

// Tells overflow from underflow, which from_chars reports alike.
bool is_huge(std::string_view numeral) {
    const auto e = std::min(numeral.find_first_of("eE"), numeral.size());
    const std::string_view digits = numeral.substr(0, e);
    const auto point = static_cast<std::int64_t>(std::min(digits.find('.'), digits.size()));
    // Position of the first nonzero digit relative to the point: 3 for "999", -3 for "0.001". A
    // leading minus shifts both positions alike and cancels out.
    const auto magnitude = point - static_cast<std::int64_t>(digits.find_first_of("123456789"));
    if (e == numeral.size()) return magnitude > 0;
    const auto exponent = parse_integer<std::int64_t>(numeral.substr(e + 1));
    // For "-0.001e999" the test is 999 > 3, so it is huge. When the exponent itself does not fit
    // 64 bits, its sign decides.
    return exponent ? *exponent > -magnitude : numeral[e + 1] != '-';
}

}  // namespace

void append_double_json(std::string& out, double value) {
    if (std::isfinite(value)) {
        Decimal(value).append_short(out, -5);
    } else {
        out += "null";
    }
}

std::string format_double_plain(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    std::string out;
    Decimal(value).append_plain(out, "");
    return out;
}

std::string format_double_debug(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    std::string out;
    Decimal(value).append_short(out, -4);
    return out;
}

std::optional<double> parse_double(std::string_view text) {
    // `from_chars` refuses a leading plus, so it is removed here; without the second check "+-1"
    // would then be read as -1.
    if (consume_prefix(text, "+") && text.starts_with('-')) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also takes "nan(…)".
    if (error == std::errc::invalid_argument || end != text.data() + text.size() || text.ends_with(')')) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        // `from_chars` leaves `value` untouched when out of range, so the result is set here. The
        // sign is applied afterwards, which makes a tiny negative numeral -0.0.
        value = is_huge(text) ? std::numeric_limits<double>::infinity() : 0.0;
        if (text.starts_with('-')) value = -value;
    }
    return value;
}

}  // namespace hl
