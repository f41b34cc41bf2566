/*
 * Opens one program's way to one server: it checks the settings, takes the single-instance lock,
 * and then builds the addresses and the HTTP client from the parsed URL. Decisions about the proxy
 * and the debug text use the host as the parser normalised it, whereas the lock's name uses the
 * host as the caller wrote it. API addresses are put together as text, so each segment is escaped
 * before it is joined.
 */
#include "client/connection.h"

#include <algorithm>

#include "hl-base/percent.h"
#include "hl-base/text.h"
#include "hl-platform/host_name.h"

namespace hl::client {
namespace {

// These take a host in its normal form, in which no domain ends in a number.
bool is_ipv4(std::string_view host) {
    return std::ranges::all_of(host, [](char c) { return is_ascii_digit(c) || c == '.'; });
}

bool is_this_computer(std::string_view host) {
    if (is_ipv4(host)) return host.starts_with("127.") || host == "0.0.0.0";
    // "localhost." with its final dot names the same host.
    if (host.ends_with('.')) host.remove_suffix(1);
    // Loopback as IPv4 mapped into IPv6: in "[::ffff:7f00:1]" the prefix fills positions 0 to 9,
    // and a colon at 12 proves a group of four digits, 7f00. In "[::ffff:7f0:1]" the colon is at
    // 11, and the address is 7.240.0.1.
    const bool mapped_loopback = host.starts_with("[::ffff:7f") && host.find(':', 10) == 12;
    return host == "localhost" || host.ends_with(".localhost") || host == "[::1]" || host == "[::]" ||
           mapped_loopback;
}

// A carriage return or line feed would end the header line and start another. The cast keeps bytes
// from 0x80 up from counting as negative, so they pass.
bool breaks_header(char c) {
    return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == '\x7f';
}

// The percent sign is escaped too, so an id that holds "%2F" arrives as those three characters and
// not as a slash.
std::string encode_segment(std::string_view segment) {
    return percent_encode(segment, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte >= 0x7f || contains("\"#%/<>?\\`{}", {&c, 1});
    });
}

HttpClient::Options http_options(const transform::Url& url, const ConnectionOptions& options) {
    // A proxy would see the API key and every event, and would take "this computer" to mean itself.
    HttpClient::Options http{.may_use_proxy = !is_this_computer(url.host)};
    if (options.api_key) http.authorization = "Bearer " + *options.api_key;
    return http;
}

std::string lock_name(const ConnectionOptions& options) {
    const bool is_localhost = equals_ignoring_ascii_case(options.host, "localhost");
    return fmt::format("{}-at-{}-on-{}", options.client_name, is_localhost ? "127.0.0.1" : options.host,
                       options.port);
}

}  // namespace

Result<std::shared_ptr<Connection>> Connection::open(const ConnectionOptions& options) {
    if (options.protocol != "http" && options.protocol != "https") {
        return fail(R"(Unsupported protocol {}, expected "http" or "https")", options.protocol);
    }
    HL_TRY_ASSIGN(auto url, transform::parse_url(
                                fmt::format("{}://{}:{}", options.protocol, options.host, options.port)));
    if (options.api_key && std::ranges::any_of(*options.api_key, breaks_header)) {
        return fail("failed to parse header value");
    }
    std::optional<SingleInstance> lock;
    if (options.takes_lock) {
        HL_TRY_ASSIGN(lock,
                      acquire_single_instance_lock(lock_name(options)).map_error(&SingleInstanceError::text));
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<Connection>(new Connection(std::move(url), options, std::move(lock)));
}

// The parameter `url` is moved from first, so the other initialisers read `url_`, which must stay
// declared ahead of them.
Connection::Connection(transform::Url url, const ConnectionOptions& options,
                       std::optional<SingleInstance> lock)
    : url_(std::move(url)),
      baseurl_(fmt::format("{}://{}{}{}", url_.scheme, url_.host,
                           url_.port ? fmt::format(":{}", *url_.port) : "", url_.path)),
      client_name_(options.client_name),
      host_name_(platform::host_name()),
      http_(http_options(url_, options)),
      single_instance_(std::move(lock)) {}

std::string Connection::baseurl_debug_text() const {
    const std::string& name = url_.host;
    const std::string host = name.starts_with('[') ? fmt::format("Ipv6({})", name.substr(1, name.size() - 2))
                             : is_ipv4(name)       ? fmt::format("Ipv4({})", name)
                                                   : fmt::format("Domain({})", quoted_text(name));
    return fmt::format(R"(Url {{ scheme: "{}", cannot_be_a_base: false, username: "", password: None, )"
                       "host: Some({}), port: {}, path: {}, query: None, fragment: None }}",
                       url_.scheme, host, url_.port ? fmt::format("Some({})", *url_.port) : "None",
                       quoted_text(url_.path));
}

std::string Connection::build_api_url(std::initializer_list<std::string_view> segments) const {
    // A path of "/" already ends `baseurl_` with a slash.
    std::string url = baseurl_ + (url_.path == "/" ? "api/0" : "/api/0");
    for (const std::string_view segment : segments) {
        // Anything that resolves dot segments would let ".." climb to another route. An empty
        // segment is kept and yields a closing slash.
        if (segment != "." && segment != "..") url += '/' + encode_segment(segment);
    }
    return url;
}

}  // namespace hl::client
