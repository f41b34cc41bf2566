#include "hl-query/query.h"

#include "hl-query/fixture_test.h"
#include "support/log_capture.h"

namespace hl::query {
namespace {

TEST_F(QueryTest, ParsesOnceAndStartsAfreshForEachPeriod) {
    QuerySource source(
        R"(e = query_bucket("a"); query_bucket = 1; x = "x" + "y"; return [sum_durations(e), x];)");
    const Program* program = test::must(source.program());
    for (const auto& [end, expected] :
         {std::pair(60, "List([Number(6), String(xy)])"), {1, "List([Number(1), String(xy)])"}}) {
        const auto outcome = run_query(source, {Timestamp(), Timestamp::from_unix_seconds(end)}, datastore_);
        EXPECT_EQ(query_value_debug(test::must(outcome).value), expected);
    }
    EXPECT_EQ(test::must(source.program()), program);
}

TEST_F(QueryTest, LogsASyntaxError) {
    const test::LogCapture log;
    EXPECT_EQ(answer("-"), R"~(ParsingError("(None, \"expected `Number`\")"))~");
    EXPECT_EQ(log.count(R"(WARN hl_query: ParsingError: (None, "expected `Number`"))"), 1U);
}

TEST_F(QueryTest, TellsWhetherABucketWasReadOverAnotherInterval) {
    const std::string move_on = R"(TIMEINTERVAL = "1970-01-01T00:00:00Z/1970-01-01T00:00:01Z";)";
    const std::string read = R"(return query_bucket("a");)";
    EXPECT_FALSE(test::must(run(read + move_on)).read_other_than(period_));
    EXPECT_TRUE(test::must(run(read + move_on + read)).read_other_than(period_));
    EXPECT_EQ(answer(move_on + read), "0..1 x");
}

}  // namespace
}  // namespace hl::query
