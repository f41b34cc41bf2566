/*
 * Tests a cache with room for two patterns: which one is dropped, and that a dropped one still
 * works.
 */
#include "hl-transform/regex_cache.h"

#include "support/results.h"

namespace hl::transform {
namespace {

using test::must;

TEST(RegexCache, DropsThePatternThatWasUsedLongestAgo) {
    RegexCache cache(2);
    const auto a = must(cache.compile("a"));
    const auto b = must(cache.compile("b"));
    EXPECT_EQ(must(cache.compile("a")), a);
    // The failed pattern takes no place, or b would be gone before c arrives.
    EXPECT_FALSE(cache.compile("("));
    must(cache.compile("c"));

    EXPECT_EQ(must(cache.compile("a")), a);
    EXPECT_NE(must(cache.compile("b")), b);
    EXPECT_TRUE(must(b->is_match("abc")));
}

}  // namespace
}  // namespace hl::transform
