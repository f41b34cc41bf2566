/*
 * Adds protocol, domain, path and parameters to events whose data has a URL as text. Each text is
 * first tried as an address without a scheme, then as a full URL; if neither fits, or there is no
 * such text, the data stays as it is. The work is done per data object through rewrite_data, which
 * gets split_url_event as its function.
 */
#include "hl-transform/split_url.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-transform/data_memo.h"
#include "hl-transform/url.h"

namespace hl::transform {
namespace {

// Decodes whole characters, because white space outside ASCII takes several bytes in UTF-8.
bool has_white_space(std::string_view text) {
    while (!text.empty()) {
        const utf8::Decoded character = utf8::decode(text);
        if (is_white_space(character.code_point)) return true;
        text.remove_prefix(character.length);
    }
    return false;
}

bool is_dns_label(std::string_view label) {
    return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
           std::ranges::all_of(label, [](char c) { return is_ascii_alphanumeric(c) || c == '-'; });
}

bool looks_like_domain(std::string_view host) {
    if (!contains(host, ".")) return false;
    if (host.ends_with('.')) host.remove_suffix(1);
    return std::ranges::all_of(split(host, "."), is_dns_label);
}

// Whether the text is a host that stands out from a scheme, by a full stop or by brackets, and perhaps a
// port.
bool is_bare_authority(std::string_view text) {
    if (contains(text, "@") || has_white_space(text)) return false;
    const bool bracketed = text.starts_with('[') && contains(text, "]");
    // A host in brackets contains colons itself, so it ends at the bracket and not at the first
    // colon. For `example.com:8080` the host is `example.com` and the port text `:8080`;
    // `localhost:8080` fails for lack of a full stop.
    const std::string_view host = text.substr(0, bracketed ? text.find(']') + 1 : text.find(':'));
    std::string_view port = text.substr(host.size());
    const bool good_port = port.empty() || (consume_prefix(port, ":") && !port.empty() &&
                                            std::ranges::all_of(port, is_ascii_digit));
    return good_port && (bracketed || contains(host, "."));
}

// Browsers show addresses without their scheme, and some watchers report what is shown.
std::optional<Url> parse_bare_address(std::string_view text) {
    const std::string cleaned = clean_url_text(text);
    std::string_view rest = cleaned;
    consume_prefix(rest, "//");
    if (!is_bare_authority(rest.substr(0, rest.find_first_of("/?\\#")))) return std::nullopt;
    auto url = parse_url(fmt::format("http://{}", rest));
    // The host is checked again after parsing, now label by label, since the first check only asks
    // for a full stop.
    if (!url || !(rest.starts_with('[') || looks_like_domain(url->host))) return std::nullopt;
    return std::move(*url);
}

std::string_view domain_of(const Url& url) {
    // Without a host the scheme stands in, so the domain is not left empty.
    if (url.host.empty()) return url.scheme;
    std::string_view domain = url.host;
    while (consume_prefix(domain, "www.")) {
    }
    return domain;
}

json::Object with_parts(json::Object data, std::string_view protocol, const Url& url) {
    data.set("$protocol", protocol);
    data.set("$domain", domain_of(url));
    data.set("$path", url.path);
    // No query and an empty query give the same empty text.
    data.set("$params", url.query.value_or(""));
    return data;
}

EventData split_url_event(const EventData& data) {
    const json::Value* value = data->find("url");
    const std::string* text = value != nullptr ? value->as_string() : nullptr;
    if (text == nullptr) return data;
    // The protocol stays empty, because the http in this URL was only put there for the parser.
    if (const auto url = parse_bare_address(*text)) return with_parts(*data, "", *url);
    if (const auto url = parse_url(*text)) return with_parts(*data, url->scheme, *url);
    return data;
}

}  // namespace

std::vector<Event> split_url_events(std::vector<Event> events) {
    rewrite_data(events, split_url_event);
    return events;
}

}  // namespace hl::transform
