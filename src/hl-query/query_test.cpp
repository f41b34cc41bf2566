/*
 * Runs whole programs against the datastore of the fixture and checks what one `QuerySource`
 * carries from period to period. The parsed program and the remembered data may be shared, but
 * values and variables must not leak from one run into the next. Logging of syntax errors and the
 * record of the intervals read are tested too.
 */
#include "hl-query/query.h"

#include "hl-query/fixture_test.h"
#include "support/log_capture.h"

namespace hl::query {
namespace {

// The program overwrites `query_bucket` after calling it, so a variable left from the first run
// would break the second. The sum of two literals must stay `xy`, which it would not if the first
// run had grown the literal inside the shared program.
TEST_F(QueryTest, ParsesOnceAndStartsAfreshForEachPeriod) {
    QuerySource source(
        R"(e = query_bucket("a"); query_bucket = 1; x = "x" + "y"; return [sum_durations(e), x];)");
    const Program* program = test::must(source.program());
    for (const auto& [end, expected] :
         {std::pair(60, "List([Number(6), String(xy)])"), {1, "List([Number(1), String(xy)])"}}) {
        const auto outcome = run_query(source, {Timestamp(), Timestamp::from_unix_seconds(end)}, datastore_);
        EXPECT_EQ(query_value_debug(test::must(outcome).value), expected);
    }
    // The same pointer as before the runs shows that the text was not parsed again.
    EXPECT_EQ(test::must(source.program()), program);
}

TEST_F(QueryTest, PeriodsOfOneRequestShareWhatTheyReadAndCategorisedYetAnswerAsAlone) {
    // More sets of rules than are remembered, and the first once more at the end.
    std::string program = R"(e = query_bucket("a"); return [)";
    // Five different sets meet a memory for four. `v` pushes out the first `x`, so the last `x` is
    // set up anew, and being the most recent it is still there when the next period begins with
    // `x`.
    for (const char* pattern : {"x", "y", "x|y", "^$", "v", "x"}) {
        program +=
            fmt::format(R"(categorize(e, [[["{0}"], {{"type": "regex", "regex": "{0}"}}]]), )", pattern);
    }
    program += "e];";
    const auto text = [](const QueryValue& value) {
        std::string json;
        json::Writer out(json);
        test::must(serialize_query_value(out, value));
        return json;
    };
    // Of the list at `index`, categorised by "x".
    const auto categorized_x = [](const QueryOutcome& outcome, std::size_t index) {
        // Compares the identity of the data, as equal contents would not tell shared data from
        // data that was built twice.
        return (*outcome.value.as_list())[index].as_list()->events().back().data.identity();
    };

    QuerySource shared(program, 4);
    std::vector<QueryOutcome> outcomes;
    // The periods include a repeated one, a shorter one and one that starts later, from 10 to 20.
    for (const std::int64_t end : {3600, 7, 3600, 20}) {
        const TimeInterval period{Timestamp::from_unix_seconds(end == 20 ? 10 : 0),
                                  Timestamp::from_unix_seconds(end)};
        // Made for a single period, this source has no memory and so gives the answer to compare
        // with.
        QuerySource alone(program);
        outcomes.push_back(test::must(run_query(shared, period, datastore_)));
        EXPECT_EQ(text(outcomes.back().value), text(test::must(run_query(alone, period, datastore_)).value))
            << end;
    }
    // The last list of one period and the first of the next were categorised by the same remembered rules.
    EXPECT_EQ(categorized_x(outcomes[0], 5), categorized_x(outcomes[1], 0));
    EXPECT_EQ(QuerySource(program).memory(), nullptr);
}

TEST_F(QueryTest, LogsASyntaxError) {
    // Must exist before the query runs in order to catch its warning.
    const test::LogCapture log;
    EXPECT_EQ(answer("-"), R"~(ParsingError("(None, \"expected `Number`\")"))~");
    EXPECT_EQ(log.count(R"(WARN hl_query: ParsingError: (None, "expected `Number`"))"), 1U);
}

TEST_F(QueryTest, TellsWhetherABucketWasReadOverAnotherInterval) {
    const std::string move_on = R"(TIMEINTERVAL = "1970-01-01T00:00:00Z/1970-01-01T00:00:01Z";)";
    const std::string read = R"(return query_bucket("a");)";
    // Here the interval changes only after the read, so the bucket was still read over the period
    // itself. The next program goes on after its first `return`, which merely assigns, and reads
    // again over the new interval.
    EXPECT_FALSE(test::must(run(read + move_on)).read_other_than(period_));
    EXPECT_TRUE(test::must(run(read + move_on + read)).read_other_than(period_));
    EXPECT_EQ(answer(move_on + read), "0..1 x");
}

}  // namespace
}  // namespace hl::query
