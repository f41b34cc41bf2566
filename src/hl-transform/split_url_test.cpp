/*
 * Feeds single events to split_url_events and compares the four added fields, joined by bars, with
 * a table of addresses. An event that comes back equal to its input is reported as unchanged.
 */
#include "hl-transform/split_url.h"

#include "support/results.h"

namespace hl::transform {
namespace {

// Protocol, domain, path and parameters, or "unchanged".
std::string parts_of(json::Value url) {
    // The stale "$domain" shows that a successful split overwrites an existing field and that a
    // failed one leaves it alone.
    const Event before{.data = json::Object{{"$domain", "stale"}, {"url", std::move(url)}}};
    const Event after = split_url_events({before}).at(0);
    if (after == before) return "unchanged";
    const auto part = [&](std::string_view key) { return *after.data->find(key)->as_string(); };
    return fmt::format("{}|{}|{}|{}", part("$protocol"), part("$domain"), part("$path"), part("$params"));
}

TEST(SplitUrl, ReadsFullAndBareAddresses) {
    // Whatever stands before the first colon is tried as a scheme, even where a port seems meant:
    // "localhost:5600" has the path "5600". With no host, the domain repeats the protocol.
    const std::pair<json::Value, const char*> cases[] = {
        {"https://www.www.Example.org/a/b?q=1#top", "https|example.org|/a/b|q=1"},
        {"www.example.org/page", "|example.org|/page|"},
        {" //example.org.:8080?q\n", "|example.org.|/|q"},
        {"bücher.example", "|xn--bcher-kva.example|/|"},
        {"[::1]:5600/api", "|[::1]|/api|"},
        {"localhost:5600", "localhost|localhost|5600|"},
        {"org.example.app:start", "org.example.app|org.example.app|start|"},
        {"example.org:", "example.org|example.org||"},
        {"about:blank", "about|about|blank|"},
        {"file:///home/me", "file|file|/home/me|"},
        {"me@example.org", "unchanged"},
        {"notes on.txt", "unchanged"},
        {"my_notes.txt", "unchanged"},
        {"[::x]/api", "unchanged"},
        {5, "unchanged"},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(parts_of(url), expected) << json::to_text(url);
}

}  // namespace
}  // namespace hl::transform
