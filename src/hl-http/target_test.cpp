/*
 * Checks how a target is split and decoded, how its host is kept apart from its path, and how a
 * query value is found.
 */
#include "hl-http/target.h"

#include <gmock/gmock.h>

namespace hl::http {
namespace {

TEST(Target, SplitsThePathAndThenDecodesEachSegmentOnce) {
    // One decoding turns "%2561" into "%61"; a second would make it "a". The "%" at the end of
    // "100%" encodes nothing and stays.
    const std::pair<std::string_view, std::vector<std::string>> cases[] = {
        {"/", {}},
        {"//api///0/", {"api", "0"}},
        {"/%61pi/a%2Fb/a+b", {"api", "a/b", "a+b"}},
        {"/%2561/100%", {"%61", "100%"}},
        {"/a%3Fb?c/d", {"a?b"}},
        {"/%FF", {"\uFFFD"}},
        {"http://localhost:5600/api/0?x", {"api", "0"}},
        {"http://localhost", {}},
    };
    for (const auto& [text, segments] : cases) EXPECT_EQ(Target(text).segments(), segments) << text;
}

TEST(Target, KeepsTheHostOfATargetInAbsoluteForm) {
    // Two slashes without a scheme begin a path, not a host. An empty host differs from none.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"/api", std::nullopt},
        {"//evil.example/api", std::nullopt},
        {"http://evil.example:80/api?x", "evil.example:80"},
        {"HTTPS://u@evil.example", "u@evil.example"},
        {"http://?x", ""},
    };
    for (const auto& [text, authority] : cases) EXPECT_EQ(Target(text).authority(), authority) << text;
    EXPECT_EQ(Target("HTTP://evil.example/api/0?x").text(), "/api/0?x");
}

TEST(Target, GivesTheFirstQueryValueOfAName) {
    // Only the first "=" parts a key from its value, so "x+y%2B=" keeps its last character.
    const Target target("/p?a=1&a=2&%62=x+y%2B=&flag&&last=?");
    EXPECT_EQ(target.path(), "/p");
    EXPECT_EQ(target.query_value("a"), "1");
    EXPECT_EQ(target.query_value("b"), "x y+=");
    EXPECT_EQ(target.query_value("flag"), "");
    EXPECT_EQ(target.query_value("last"), "?");
    EXPECT_EQ(target.query_value("A"), std::nullopt);
}

}  // namespace
}  // namespace hl::http
