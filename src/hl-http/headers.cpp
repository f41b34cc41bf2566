#include "hl-http/headers.h"

#include <algorithm>

#include "hl-base/text.h"

namespace hl::http {
namespace {

// Takes the text before the first of `stops` off the front of `rest`.
std::string_view take_until(std::string_view& rest, std::string_view stops) {
    const std::string_view taken = rest.substr(0, rest.find_first_of(stops));
    rest.remove_prefix(taken.size());
    return taken;
}

std::string take_parameter_value(std::string_view& rest) {
    if (!consume_prefix(rest, "\"")) return std::string(trim(take_until(rest, ";")));
    std::string value;
    while (!rest.empty() && !consume_prefix(rest, "\"")) {
        if (rest.size() > 1) consume_prefix(rest, "\\");
        value += rest.front();
        rest.remove_prefix(1);
    }
    take_until(rest, ";");
    return value;
}

}  // namespace

std::optional<std::string_view> Headers::find(std::string_view name) const {
    const auto field = std::ranges::find_if(
        fields_, [name](const Header& header) { return equals_ignoring_ascii_case(header.name, name); });
    if (field == fields_.end()) return std::nullopt;
    return field->value;
}

void Headers::add(std::string_view name, std::string_view value) {
    fields_.push_back({std::string(name), std::string(value)});
}

std::string_view without_parameters(std::string_view value) {
    return trim(take_until(value, ";"));
}

std::optional<std::string> header_parameter(std::string_view value, std::string_view name) {
    take_until(value, ";");
    while (consume_prefix(value, ";")) {
        const std::string_view key = trim(take_until(value, "=;"));
        if (!consume_prefix(value, "=")) continue;
        std::string parameter = take_parameter_value(value);
        if (equals_ignoring_ascii_case(key, name)) return parameter;
    }
    return std::nullopt;
}

bool is_loopback_name(std::string_view name) {
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

std::optional<std::string_view> host_name(std::string_view host) {
    // An IPv6 address holds colons of its own, so its brackets end the name.
    const std::size_t end = host.starts_with('[') ? std::min(host.find(']'), host.size() - 1) + 1
                                                  : std::min(host.find(':'), host.size());
    std::string_view port = host.substr(end);
    if (!port.empty() && !consume_prefix(port, ":")) return std::nullopt;
    if (!std::ranges::all_of(port, is_ascii_digit)) return std::nullopt;
    return host.substr(0, end);
}

bool is_loopback_host(std::string_view host) {
    const auto name = host_name(host);
    return name && is_loopback_name(*name);
}

}  // namespace hl::http
