// Percent-encoding, as URLs use it.
#pragma once

#include <string>
#include <string_view>

#include "hl-base/function_ref.h"

namespace hl {

// Writes the bytes that `must_encode` picks as %XX.
[[nodiscard]] std::string percent_encode(std::string_view text, FunctionRef<bool(char)> must_encode);

// Encodes all but ASCII letters, digits and "-._~": safe as one path segment or query value.
[[nodiscard]] std::string percent_encode(std::string_view text);

// A "%" without two hexadecimal digits stays. The result need not be UTF-8.
[[nodiscard]] std::string percent_decode(std::string_view text);

// A name or value of a query string, in which "+" stands for a space.
[[nodiscard]] std::string form_encode(std::string_view text);
[[nodiscard]] std::string form_decode(std::string_view text);

}  // namespace hl
