/*
 * Turns the host part of a URL into its normal form or an error. Both entry points hand a text
 * that starts with "[" to the IPv6 functions. Any other special host is percent-decoded, mapped to
 * ASCII, checked for forbidden characters and only then tested for being an IPv4 address, so an
 * address written with escapes is recognised too. An opaque host is checked and encoded but never
 * decoded.
 */
#include "hl-transform/url_host.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "hl-base/percent.h"
#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-platform/idna.h"

namespace hl::transform {
namespace {

using namespace std::string_view_literals;
using Ipv6Groups = std::vector<std::uint16_t>;

constexpr std::size_t kIpv6Groups = 8;

bool is_forbidden_in_host(char c) {
    // The set begins with a NUL, which only the `sv` literal keeps. As a plain C string it would
    // end there and be empty.
    return "\0\t\n\r #/:<>?@[\\]^|"sv.find(c) != std::string_view::npos;
}

// The domain has been decoded once by the time this is asked, so a "%" that is still there is
// refused and not decoded again.
bool is_forbidden_in_domain(char c) {
    return is_forbidden_in_host(c) || is_unprintable(c) || c == '%';
}

// None unless the whole text is digits of that base. A number beyond the type is the largest that it holds.
std::optional<std::uint64_t> parse_digits(std::string_view text, int base) {
    std::uint64_t value = std::numeric_limits<std::uint64_t>::max();
    const char* const first = text.data();
    const char* const end = first + text.size();
    // On overflow from_chars leaves `value` alone but still moves past all the digits, so the
    // maximum set above is returned. For an unsigned type it accepts no sign.
    if (text.empty() || std::from_chars(first, end, value, base).ptr != end) return std::nullopt;
    return value;
}

// Decimal, octal after "0", or hexadecimal after "0x".
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    // A bare "0x" is zero. to_ascii has lowered ASCII text already, so "0X7f" matches as well.
    if (consume_prefix(text, "0x")) return text.empty() ? 0 : parse_digits(text, 16);
    return parse_digits(text, text.starts_with('0') ? 8 : 10);
}

std::vector<std::string_view> labels_of(std::string_view domain) {
    // One final dot is dropped, or the last label of "127.0.0.1." would be empty and the address
    // would pass for a domain.
    if (domain.ends_with('.')) domain.remove_suffix(1);
    return split(domain, ".");
}

bool is_numeric_label(std::string_view label) {
    // "09" is not valid octal but is still all digits. Because it counts as numeric, such a host
    // fails as an IPv4 address and does not pass as a domain.
    return parse_digits(label, 10) || parse_ipv4_number(label);
}

// Each number is one byte but the last, which fills the rest: 127.1 is 127.0.0.1.
Result<std::string> parse_ipv4(std::span<const std::string_view> parts) {
    std::uint64_t address = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto number = parse_ipv4_number(parts[i]);
        // In "127.1" the first number gets 8 bits and the last gets 32 - 8 = 24. A single number
        // gets all 32.
        const std::size_t bits = i + 1 < parts.size() ? 8 : 32 - 8 * i;
        // Too many parts fail on the first turn, before 32 - 8 * i could drop below zero. A number
        // cut to the largest value fails the shift test.
        if (parts.size() > 4 || !number || *number >> bits != 0) return fail("invalid IPv4 address");
        address = address << bits | *number;
    }
    return fmt::format("{}.{}.{}.{}", address >> 24, address >> 16 & 0xFF, address >> 8 & 0xFF,
                       address & 0xFF);
}

// The IPv4 address that may end an IPv6 address takes only the strict form: four decimal bytes.
bool append_embedded_ipv4(Ipv6Groups& groups, std::string_view text) {
    const std::vector<std::string_view> parts = split(text, ".");
    if (parts.size() != 4) return false;
    std::uint64_t address = 0;
    for (const std::string_view part : parts) {
        const auto byte = parse_digits(part, 10);
        // "0" is accepted, but "01" is not.
        if (!byte || *byte > 0xFF || (part.size() > 1 && part.starts_with('0'))) return false;
        address = address << 8 | *byte;
    }
    groups.push_back(static_cast<std::uint16_t>(address >> 16));
    groups.push_back(static_cast<std::uint16_t>(address));
    return true;
}

// The groups on one side of "::", or of a whole address without it.
std::optional<Ipv6Groups> parse_ipv6_groups(std::string_view text, bool ends_address) {
    Ipv6Groups groups;
    // One side of "::" may be empty, as in "::1". An empty text without "::" fails later, on the
    // number of groups.
    if (text.empty()) return groups;
    const std::vector<std::string_view> parts = split(text, ":");
    // The loop needs references, because the address of `part` tells whether it is the last one. A
    // copy would never match.
    for (const std::string_view& part : parts) {
        // The limit is on digits, not on value, so "00001" is refused. Four hexadecimal digits
        // always fit the 16 bits of a group.
        if (const auto group = parse_digits(part, 16); group && part.size() <= 4) {
            groups.push_back(static_cast<std::uint16_t>(*group));
        } else if (!ends_address || &part != &parts.back() || !append_embedded_ipv4(groups, part)) {
            return std::nullopt;
        }
    }
    return groups;
}

std::optional<Ipv6Groups> parse_ipv6(std::string_view text) {
    // This finds the first "::". A second one ends up in the tail, where the empty part between
    // its colons is not a group.
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        auto groups = parse_ipv6_groups(text, true);
        return groups && groups->size() == kIpv6Groups ? groups : std::nullopt;
    }
    auto groups = parse_ipv6_groups(text.substr(0, gap), false);
    const auto tail = parse_ipv6_groups(text.substr(gap + 2), true);
    // "::" has to stand for at least one group, so eight written groups beside it are too many.
    if (!groups || !tail || groups->size() + tail->size() >= kIpv6Groups) return std::nullopt;
    // Resizing fills the gap with zeros: in "1::a" the one leading group grows to seven, and the
    // tail supplies the eighth.
    groups->resize(kIpv6Groups - tail->size());
    groups->insert(groups->end(), tail->begin(), tail->end());
    return groups;
}

// "::" stands for the first longest run of two or more zero groups.
std::string format_ipv6(std::span<const std::uint16_t> groups) {
    // Longer runs are tried first, and search_n returns the first run of a given length. The loop
    // stops at two, so a lone zero group is written out.
    for (std::ptrdiff_t length = kIpv6Groups; length >= 2; --length) {
        const auto zeros = std::search_n(groups.begin(), groups.end(), length, 0);
        if (zeros == groups.end()) continue;
        return fmt::format("[{:x}::{:x}]", fmt::join(groups.begin(), zeros, ":"),
                           fmt::join(zeros + length, groups.end(), ":"));
    }
    return fmt::format("[{:x}]", fmt::join(groups, ":"));
}

Result<std::string> parse_bracketed(std::string_view text) {
    // The callers have seen the "[", so a text that ends in "]" has at least two characters and
    // the length cannot wrap.
    const auto groups = text.ends_with(']') ? parse_ipv6(text.substr(1, text.size() - 2)) : std::nullopt;
    if (!groups) return fail("invalid IPv6 address");
    return format_ipv6(*groups);
}

// The system's rules for international names are stricter than browsers are with ASCII, so it sees only the
// rest.
std::optional<std::string> to_ascii(std::string_view domain) {
    if (std::ranges::none_of(domain, [](char c) { return static_cast<unsigned char>(c) > 0x7F; })) {
        return ascii_lower(domain);
    }
    // Decoding can produce any bytes, so the text may not be UTF-8 or may contain delimiters. Both
    // are refused before the system's conversion gets it.
    if (!utf8::is_valid(domain) || std::ranges::any_of(domain, is_forbidden_in_host)) return std::nullopt;
    return platform::domain_to_ascii(domain);
}

}  // namespace

Result<std::string> parse_special_host(std::string_view text) {
    if (text.empty()) return fail("empty host");
    if (text.starts_with('[')) return parse_bracketed(text);

    auto domain = to_ascii(percent_decode(text));
    if (!domain || domain->empty()) return fail("invalid international domain name");
    // This check is needed after the conversion too, as mapping can turn other characters into
    // forbidden ones.
    if (std::ranges::any_of(*domain, is_forbidden_in_domain)) return fail("invalid domain character");
    // The last label alone decides: "a.1" is a bad IPv4 address, not a domain.
    if (const auto labels = labels_of(*domain); is_numeric_label(labels.back())) return parse_ipv4(labels);
    return std::move(*domain);
}

// Letter case and escapes stay as written, and an empty text is not an error here.
Result<std::string> parse_opaque_host(std::string_view text) {
    if (text.starts_with('[')) return parse_bracketed(text);
    if (std::ranges::any_of(text, is_forbidden_in_host)) return fail("invalid domain character");
    return percent_encode(text, [](char c) { return is_unprintable(c); });
}

}  // namespace hl::transform
