#pragma once

#include <string>
#include <string_view>

#include "hl-base/result.h"

namespace hl::transform {

// The host of a URL whose scheme the standard knows, in its normal form: a domain in lower-case ASCII, a
// dotted IPv4 address, or the shortest form of an IPv6 address in brackets.
[[nodiscard]] Result<std::string> parse_special_host(std::string_view text);

// The host of any other URL. Only an IPv6 address is given a normal form.
[[nodiscard]] Result<std::string> parse_opaque_host(std::string_view text);

// The bytes that every part of a URL percent-encodes: controls, and all beyond ASCII.
[[nodiscard]] constexpr bool is_unprintable(char c) {
    return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E;
}

}  // namespace hl::transform
