// Doubles as text. Every form has the fewest digits that read back as the same double.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hl {

// As JSON has it: 5.0, 0.00001, 1e-6, 1e16; null when not finite.
void append_double_json(std::string& out, double value);

// Never with an exponent: 5, 0.000001, -0, NaN, inf, -inf.
[[nodiscard]] std::string format_double_plain(double value);

// As diagnostics have it: 5.0, 0.0001, 1e-5, 1e16, NaN, inf, -inf.
[[nodiscard]] std::string format_double_debug(double value);

// The whole text as the nearest double: an optional sign, then a decimal numeral with optional fraction and
// exponent, or "inf", "infinity" or "nan". A numeral that is too large gives an infinity, one too small zero.
[[nodiscard]] std::optional<double> parse_double(std::string_view text);

}  // namespace hl
