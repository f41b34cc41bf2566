#include "hl-base/regex.h"

#include "support/results.h"

namespace hl {
namespace {

using test::must;

bool matches(std::string_view pattern, std::string_view text, Regex::Anchor anchor = Regex::Anchor::None) {
    return must(must(Regex::compile(pattern, anchor)).is_match(text));
}

TEST(Regex, KnowsUnicodeAndEndsOnlyAtTheEnd) {
    EXPECT_TRUE(matches(R"((?i)\bбанк\b)", "Мой Банк"));
    EXPECT_FALSE(matches(R"(\bБанк\b)", "Банкомат"));
    EXPECT_FALSE(matches("a$", "a\n"));
    EXPECT_TRUE(matches("a|ab", "ab", Regex::Anchor::WholeText));
    EXPECT_FALSE(matches("a|b", "ab", Regex::Anchor::WholeText));
}

TEST(Regex, GivesUpOnRunawayBacktrackingButNotOnALongText) {
    EXPECT_FALSE(must(Regex::compile("(a+)+$")).is_match(std::string(500, 'a') + "!"));
    EXPECT_TRUE(matches("^(a|b)*$", std::string(20'000, 'a')));
}

TEST(Regex, FindsGroupsThatMatchedAndNotThoseThatDidNot) {
    const Regex regex = must(Regex::compile("(x)?(?<word>[a-c]+)"));
    EXPECT_EQ(must(regex.find("ab cab", 2)), (Regex::Captures{"cab", std::nullopt, "cab"}));
    EXPECT_TRUE(must(regex.find("z")).empty());
}

}  // namespace
}  // namespace hl
