/*
 * Runs tables of texts through parse_url and compares one line for each. A parsed URL is flattened
 * to its parts, and a failure to its error phrase, so the same comparison serves both outcomes.
 */
#include "hl-transform/url.h"

#include <gtest/gtest.h>

namespace hl::transform {
namespace {

// Scheme, host, port, path and query, or the error.
std::string parts_of(std::string_view text) {
    const auto url = parse_url(text);
    if (!url) return url.error();
    // "-" marks a missing host or port. The "?" is printed only when there is a query, so an empty
    // one can be told from none.
    return fmt::format("{} {} {} {}{}", url->scheme, url->host.empty() ? "-" : url->host,
                       url->port ? std::to_string(*url->port) : "-", url->path,
                       url->query ? "?" + *url->query : "");
}

void check(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [text, expected] : cases) EXPECT_EQ(parts_of(text), expected) << text;
}

TEST(Url, GivesEachPartItsNormalForm) {
    // Port 80 disappears from the "http" address, where it is the default, but stays in the
    // "https" one.
    check({
        {" HT\tTP://Example.ORG:80 ", "http example.org - /"},
        {"https:example.org:0080/a b/é?x='é'#y?z", "https example.org 80 /a%20b/%C3%A9?x=%27%C3%A9%27"},
        {"http://h/a/./b/%2E%2e/c//../..", "http h - /a/"},
        {"http://h/../../a?", "http h - /a?"},
        {"hl-update://Localhost:1/a\\b/..?'", "hl-update Localhost 1 /?'"},
        {"app://host", "app host - "},
        {"mailto:me@example.org?subject=a b", "mailto - - me@example.org?subject=a%20b"},
        {"file://localhost/C|/a/../../b", "file - - /C:/b"},
        {R"(file:\\server\share)", "file server - /share"},
    });
}

// Links are judged by their host, so it must be the one that a browser would visit.
TEST(Url, FindsTheHostBehindDisguises) {
    // In "0X7f.1" the last number fills three bytes, and octal 017700000001 is the same address as
    // a single number. A backslash ends the host just as a slash does. In the last case "::"
    // stands for a single zero group, which the normal form writes out.
    check({
        {"http://localhost:1@a@evil.example/", "http evil.example - /"},
        {"http://evil.example\\@localhost/", "http evil.example - /@localhost/"},
        {"http://evil.example#@localhost/", "http evil.example - /"},
        {"http://%6Cocalhost", "http localhost - /"},
        {"http://0X7f.1", "http 127.0.0.1 - /"},
        {"http://017700000001.", "http 127.0.0.1 - /"},
        {"http://[0:0:1:0:0:0:A:0]:5600", "http [0:0:1::a:0] 5600 /"},
        {"http://[::ffff:127.0.0.1]", "http [::ffff:7f00:1] - /"},
        {"http://[1:0:2:3:4:5:6::]", "http [1:0:2:3:4:5:6:0] - /"},
    });
}

TEST(Url, SaysWhyATextIsNone) {
    check({
        {"example.org/a:b", "relative URL without a base"},
        {"http://me@/", "empty host"},
        {"app://:1", "empty host"},
        {"http://h:65536", "invalid port number"},
        {"http://h:+1", "invalid port number"},
        {"http://a%20b", "invalid domain character"},
        {"http://%FF", "invalid international domain name"},
        {"http://256.1.1.1", "invalid IPv4 address"},
        {"http://1.2.3.4.5.6", "invalid IPv4 address"},
        {"http://a.99999999999999999999", "invalid IPv4 address"},
        {"http://[1::2::3]", "invalid IPv6 address"},
        {"http://[1.2.3.4::]", "invalid IPv6 address"},
        {"http://[::1", "invalid IPv6 address"},
    });
}

}  // namespace
}  // namespace hl::transform
