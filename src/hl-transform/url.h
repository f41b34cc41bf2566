// Absolute URLs, read as the WHATWG URL Standard has browsers read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/result.h"

namespace hl::transform {

// The parts in their normal form, percent-encoded where the standard says so. Credentials and the fragment
// are not kept.
struct Url {
    std::string scheme;  // in lower case
    // A domain in ASCII, a dotted IPv4 address or an IPv6 address in brackets; empty when there is no host.
    std::string host;
    std::optional<std::uint16_t> port;  // none also for the scheme's default
    std::string path;
    std::optional<std::string> query;  // without the "?"
};

// The text must be UTF-8. The error is a phrase such as "invalid port number".
[[nodiscard]] Result<Url> parse_url(std::string_view text);

// The text without what a URL parser ignores: controls and spaces at the ends, tabs and line breaks anywhere.
[[nodiscard]] std::string clean_url_text(std::string_view text);

}  // namespace hl::transform
