/*
 * Exercises the cache directly, without a server or a datastore, using small periods in Unix
 * seconds. The helpers build keys that share the period 10..20 and differ only in their program,
 * so a test chooses a write's effect by its range alone.
 */
#include "hl-server/endpoints/query_cache.h"

#include "support/results.h"

namespace hl::server {
namespace {

using Ranges = std::vector<TimeInterval>;

TimeInterval span(std::int64_t start, std::int64_t end) {
    return {Timestamp::from_unix_seconds(start), Timestamp::from_unix_seconds(end)};
}

QueryCacheKey key(std::string_view program) {
    return query_cache_key(program, span(10, 20));
}

QueryCache::Text text(std::size_t length = 1) {
    return std::make_shared<const std::string>(length, 'x');
}

TEST(QueryCache, NormalisingJoinsWhatTouchesAndBoundsTheCount) {
    // 1..2 and 2..3 share an end and join, and 7..5 is turned round and takes in 6..6. Three
    // ranges remain, so a limit of 2 collapses them into 1..9.
    const Ranges written{span(8, 9), span(2, 3), span(1, 2), span(7, 5), span(6, 6)};
    EXPECT_EQ(normalize_ranges(written, 3), (Ranges{span(1, 3), span(5, 7), span(8, 9)}));
    EXPECT_EQ(normalize_ranges(written, 2), Ranges{span(1, 9)});
}

TEST(QueryCache, TakesOnlyPeriodsThatEndedTenMinutesAgo) {
    const QueryCache cache;
    EXPECT_TRUE(cache.is_cacheable(span(0, 400), Timestamp::from_unix_seconds(1000)));
    EXPECT_FALSE(cache.is_cacheable(span(0, 401), Timestamp::from_unix_seconds(1000)));
}

TEST(QueryCache, AWriteThatTouchesThePeriodDropsAResultAndRefusesOneUnderWay) {
    // Both ends of 10..20 belong to the period, so writes that reach 10 or start at 20 count,
    // while 9 and 21 just miss.
    const std::pair<TimeInterval, bool> cases[] = {
        {span(0, 9), true}, {span(0, 10), false}, {span(20, 30), false}, {span(21, 30), true}};
    for (const auto& [written, survives] : cases) {
        QueryCache cache;
        const std::uint64_t snapshot = cache.write_sequence();
        ASSERT_TRUE(cache.insert(key("done"), text(), snapshot));
        cache.invalidate_ranges({written});
        // An unrelated write comes last, so the check has to look further back than the latest
        // one. With `snapshot + 1` only this write is compared, and the result is accepted.
        cache.invalidate_ranges({span(99, 99)});
        EXPECT_EQ(cache.lookup(key("done")) != nullptr, survives);
        EXPECT_EQ(cache.insert(key("under way"), text(), snapshot), survives);
        EXPECT_TRUE(cache.insert(key("begun since"), text(), snapshot + 1));
    }
}

TEST(QueryCache, RefusesAResultOlderThanItsMemoryOfWrites) {
    QueryCache cache({.max_history = 2});
    for (int i = 0; i < 3; ++i) cache.invalidate_ranges({span(99, 99)});
    // This records nothing, so the sequence stays at 3. Snapshot 0 is then three writes behind a
    // memory of two, while snapshot 1 is still covered.
    cache.invalidate_ranges({});
    EXPECT_FALSE(cache.insert(key("a"), text(), 0));
    EXPECT_TRUE(cache.insert(key("a"), text(), 1));
}

TEST(QueryCache, StaysWithinEitherLimitByDroppingTheLeastRecentlyUsed) {
    // Each entry counts 44 + 56 = 100 bytes, so 200 bytes hold two entries, just as the other
    // limit does.
    for (const QueryCacheLimits limits :
         {QueryCacheLimits{.max_entries = 2}, QueryCacheLimits{.max_bytes = 200}}) {
        QueryCache cache(limits);
        // The second "a" replaces the first. If it were counted twice, "b" would already push
        // something out.
        for (const char* program : {"a", "a", "b"}) cache.insert(key(program), text(44), 0);
        // The lookup makes "a" more recent than "b", which leaves "b" to be dropped for "c".
        ASSERT_TRUE(cache.lookup(key("a")));
        cache.insert(key("c"), text(44), 0);
        EXPECT_TRUE(cache.lookup(key("a")) && cache.lookup(key("c")));
        EXPECT_FALSE(cache.lookup(key("b")));
    }
    // 145 + 56 = 201, one byte over the limit.
    EXPECT_FALSE(QueryCache({.max_bytes = 200}).insert(key("a"), text(145), 0));
}

}  // namespace
}  // namespace hl::server
