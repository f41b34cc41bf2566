/*
 * Runs short programs through the whole interpreter and compares the printed answers of the
 * built-ins. Values are written as in `QueryTest::answer`: events in the short notation, anything
 * else as JSON, a failure as its kind and message. Most tests are tables that share buckets "a"
 * and "b" and add others where needed. Since `5 % 0` gives NaN, it serves throughout as the way to
 * pass one.
 */
#include "hl-query/functions.h"

#include "hl-query/fixture_test.h"
#include "support/log_capture.h"

namespace hl::query {
namespace {

using Builtins = QueryTest;
using testing::StartsWith;

TEST_F(Builtins, FindAndReadBuckets) {
    // The run covers seconds 0 to 3600, so the first event is clipped to 0..5, the second to
    // 3599..3600, and the third falls outside.
    add_bucket("web", "-5..5 x | 3599..3700 y | 4000..4001 z", "laptop");
    add_bucket("web-2", "");
    // Events come back with the latest first. "web" is on the laptop, so asking for that prefix on
    // "desk" finds "web-2", which has the default hostname. The empty prefix fits every id, which
    // leaves the hostname to decide.
    expect_values({
        {R"(query_bucket("web"))", "3599..3600 y | 0..5 x"},
        {"query_bucket_names()", R"(["a","b","web","web-2"])"},
        {R"([find_bucket("web"), find_bucket("web-"), find_bucket("web", "desk"), find_bucket("", "laptop")])",
         R"(["web","web-2","web-2","web"])"},
    });
    // `query_bucket` wants the full id, so "we" finds nothing, and prefixes are compared with
    // regard to case.
    expect_failures(
        FailureKind::BucketNotFound,
        {
            {R"(query_bucket("we"))", "Failed to find bucket 'we'"},
            {R"(find_bucket("WEB"))", "Failed to find bucket matching filter 'WEB'"},
            {R"(find_bucket("web", ""))", "Failed to find bucket matching filter 'web' and hostname ''"},
        });
    // These go through `expect_answers` because the assignment has to come before the read that it
    // spoils.
    expect_answers({
        {R"(TIMEINTERVAL = 1; query_bucket("a");)",
         R"(TimeIntervalError("TIMEINTERVAL is not of type string!"))"},
        {R"(TIMEINTERVAL = "now"; query_bucket("a");)",
         R"(TimeIntervalError("Failed to parse TIMEINTERVAL: now"))"},
    });

    // Closing comes last, as reads fail from here on. The datastore's own wording after the prefix
    // is left open.
    datastore_.close();
    EXPECT_THAT(answer(R"(query_bucket("a");)"), StartsWith("BucketQueryError(\"Failed to query bucket: "));
    EXPECT_THAT(answer(R"(find_bucket("a");)"),
                StartsWith("BucketQueryError(\"Failed to query bucket names: "));
}

TEST_F(Builtins, WorkOnLists) {
    // The durations of "a" are 2, 1 and 3 seconds, 6 in all. A limit of 2.9 is cut to 2, while a
    // negative one and NaN both give no events. NaN equals nothing, itself included, so `contains`
    // does not find it. On a dict `contains` looks at the keys.
    expect_values({
        {"[sum_durations(a), sum_durations([])]", "[6.0,0.0]"},
        {"limit_events(a, 2.9)", "13..16 y | 6..7 x"},
        {"[limit_events(a, -1), limit_events(a, 5 % 0), limit_events(a, 100000000000000000000) == a]",
         "[[],[],true]"},
        {R"([contains([1, [2]], [2]), contains(a, 1), contains([5 % 0], 5 % 0), contains({"k": 1}, "k")])",
         "[true,false,false,true]"},
        {"concat([], limit_events(a, 1), a)", "13..16 y | 13..16 y | 6..7 x | 0..2 x"},
        {"concat()", "[]"},
    });
}

TEST_F(Builtins, SumDurationsReachesFarBeyondOneDuration) {
    // A signed 64-bit count of nanoseconds ends near 9.22 billion seconds, so one such event fits
    // and the sum of two does not.
    add_bucket("long", "0..9000000000");
    std::string program =
        R"(TIMEINTERVAL = "1970-01-01T00:00:00Z/2262-01-01T00:00:00Z"; e = query_bucket("long");)";
    // Two times 9,000,000,000 plus the 6 seconds of "a".
    EXPECT_EQ(answer(program + R"(return sum_durations(e + e + query_bucket("a"));)"), "18000000006.0");
    // Twenty doublings make 1,048,576 events, together about 9.4e15 seconds. The number 1 after
    // them would be refused as no event, but the overflow is met first.
    for (int i = 0; i < 20; ++i) program += "e = e + e;";
    EXPECT_EQ(answer(program + "sum_durations(e + [1]);"),
              R"(InvalidFunctionParameters("sum_durations overflowed"))");
}

TEST_F(Builtins, ApplyTheTransformOfTheirName) {
    add_bucket("c", "12..14 z");
    // The default `flood` closes the 4-second gap between the two x, but not the 6 seconds before
    // y; with a huge pulsetime that gap is split at its middle, 10. Merging `a + a` by key sums to
    // 6 seconds for each value, starting at 13 and 6. In `union_no_overlap` the first list keeps
    // its time, so just 0..1 and 14..16 are left of "a". In `merge_subwatcher_fields` z overlaps y
    // during 13..14 and shows there under "sub_wins" alone.
    expect_values({
        {"sort_by_timestamp(a)", "0..2 x | 6..7 x | 13..16 y"},
        {"sort_by_duration(a)", "13..16 y | 0..2 x | 6..7 x"},
        {"flood(a)", "0..7 x | 13..16 y"},
        {"flood(a, 9000000000)", "0..10 x | 10..16 y"},
        {R"(merge_events_by_keys(a + a, ["v"]))", "13..19 y | 6..12 x"},
        {R"(filter_keyvals(a, "v", ["y", print(), [true]]))", "13..16 y"},
        {R"(exclude_keyvals(b + limit_events(a, 1), "n", [1]))", "13..16 y"},
        {R"~(filter_keyvals_regex(a, "v", "^(?!x)."))~", "13..16 y"},
        {"filter_period_intersect(a, b)", "1..2 x | 6..7 x | 13..14 y"},
        {"period_union(a, b)", "0..16"},
        {"union_no_overlap(b, a)", R"(0..1 x | 1..14 {"n":1.0,"url":"example.org"} | 14..16 y)"},
        {R"(filter_keyvals(split_url_events(b), "$domain", ["example.org"]) == [])", "false"},
        {R"(merge_subwatcher_fields(limit_events(a, 1), query_bucket("c"), ["v"]))", "13..16 y"},
        {R"(merge_subwatcher_fields(limit_events(a, 1), query_bucket("c"), ["v"], "sub_wins"))",
         "13..14 z | 14..16 y"},
    });
}

TEST_F(Builtins, ReadRules) {
    // Tells whether category A wins when two rules compete for the single event y. The comparison
    // chain groups from the left: the filtered list is compared with [], and that result with
    // false, so "true" means that A was chosen. The surplus "ignored" in the first pair must do no
    // harm.
    const auto category = [](const std::string& first, const std::string& second) {
        return R"(filter_keyvals(categorize(limit_events(a, 1), [[["A"], {"type": "regex", )" + first +
               R"(}, "ignored"], [["B"], {"type": "regex", )" + second +
               R"(}]]), "$category", [["A"]]) == [] == false)";
    };
    // On a tie the later rule wins, so A loses the first case. A weight of 11 beats a rule that
    // gives none, but `priority` counts before `weight`, and 9 is too low. The number
    // 9223372036854775808 is one above the largest signed 64-bit integer and is still accepted.
    // `tag` takes a priority of 0.5 without complaint, which `categorize` would refuse.
    expect_values({
        {category(R"("regex": "y")", R"("regex": "y")"), "false"},
        {category(R"("regex": "y", "weight": 11)", R"("regex": "y")"), "true"},
        {category(R"("regex": "y", "weight": 11, "priority": 9)", R"("regex": "y")"), "false"},
        {category(R"("regex": "y", "priority": 9223372036854775808)", R"("regex": "y")"), "true"},
        {category(R"("regex": "Y", "ignore_case": true)", R"("regex": "Y", "ignore_case": false)"), "true"},
        {category(R"("regex": "y", "select_keys": ["v"])", R"("regex": "y", "select_keys": ["w"])"), "true"},
        {R"(tag(limit_events(a, 1), [["t", {"type": "regex", "regex": "y", "priority": 0.5}], ["u", {"type": "none"}]]))",
         R"(13..16 {"$tags":["t"],"v":"y"})"},
    });
}

TEST_F(Builtins, ReportTheFirstWrongArgument) {
    const std::string expected = "Expected function parameter of type ";
    const std::string pulsetime =
        "flood pulsetime must be a non-negative number of seconds (at most ~292 years), got ";
    const std::string limited = "Query support for parsing values is limited, does not support parsing ";
    // Where several things are wrong, the first is named: `flood(1, -1)` complains about the list,
    // and `a + [3, 4] + a` about the 3. The count message gives the full number even where an
    // argument may be left out, so `flood()` expects 2. The pulsetime -0.0000000001 is smaller
    // than a nanosecond and must be refused before rounding could make it zero. A dict is found
    // however deep it lies in the list of values.
    expect_failures(
        FailureKind::InvalidFunctionParameters,
        {
            {"query_bucket_names(1)", "Expected 0 parameters in function, got 1"},
            {"flood()", "Expected 2 parameters in function, got 0"},
            {"find_bucket(1, 2, 3)", "Expected 2 parameters in function, got 3"},
            {"merge_subwatcher_fields(a, b)", "Expected 3 or 4 parameters in function, got 2"},
            {"query_bucket(3)", expected + "String, list contains Number(3)"},
            {R"(limit_events(a, "1"))", expected + "Number, got String(1)"},
            {"flood(1, -1)", expected + "List, got Number(1)"},
            {"concat(a, a + [3, 4] + a)", expected + "List of Events, list contains Number(3)"},
            {"sum_durations(a + [[]])", expected + "List of Events, list contains List([])"},
            {R"(merge_events_by_keys(a, ["v", true]))", expected + "String, list contains Bool(true)"},
            {"flood(a, -0.0000000001)", pulsetime + "-0.0000000001"},
            {"flood(a, 5 % 0)", pulsetime + "NaN"},
            {"flood(a, 10000000000)", pulsetime + "10000000000"},
            {R"(filter_keyvals(a, "v", [1, [{}]]))", limited + "Dict({})"},
            {R"(exclude_keyvals(a, "v", [5 % 0]))", limited + "Number(NaN)"},
            {R"(contains("ab", "a"))",
             "function contains got first argument String(ab), expected type List or Dict"},
            {"contains({}, 1)", "function contains got second argument Number(1), expected type String"},
            {R"(merge_subwatcher_fields(a, b, [], "x"))",
             R"(conflict must be 'base_wins' or 'sub_wins', got "x")"},
            {R"(tag(a, [["x"]]))", expected + "list of (tag, rule) tuples, list contains [String(x)]"},
            {"categorize(a, [[]])", expected + "list of (category, rule) tuples, list contains []"},
            {R"(categorize(a, ["Work"]))", expected + "list of (category, rule) tuples, got String(Work)"},
            {R"(categorize(a, [["Work"]]))", expected + "List, got String(Work)"},
        });
}

TEST_F(Builtins, ReportTheFirstFaultOfARule) {
    // The list of events is empty, so these failures show that rules are read even when there is
    // nothing to classify.
    const auto with = [](const std::string& rule) { return "categorize([], [[[], " + rule + "]])"; };
    const auto with_regex = [&](const std::string& fields) {
        return with(R"({"type": "regex", "regex": )" + fields + "}");
    };
    // The order of the checks shows in rules with two faults. The pattern "(" does not compile,
    // yet the wrong type of `ignore_case` is reported. A priority of 2.5 is reported although the
    // rule has no type either.
    expect_failures(
        FailureKind::InvalidFunctionParameters,
        {
            {with("5"), "Expected rule dict, got Number(5)"},
            {with("{}"), "rule does not have a type"},
            {with(R"({"type": 1})"), "rule type is not a string"},
            {with(R"({"type": "Regex"})"), "Unknown rule type 'Regex'"},
            {with(R"({"type": "regex"})"), "regex rule is missing the 'regex' field"},
            {with_regex("1"), "the regex field of the regex rule is not a string"},
            {with_regex(R"("(", "ignore_case": 1)"), "the ignore_case field of the regex rule is not a bool"},
            {with_regex(R"("", "select_keys": "v")"),
             "the select_keys field of the regex rule is not a list"},
            {with_regex(R"("", "select_keys": [1])"),
             "the select_keys field of the regex rule must contain only strings"},
            {with(R"({"priority": 2.5})"), "priority/weight must be an integer"},
            {with(R"({"weight": true})"), "priority/weight must be an integer"},
            {with(R"({"weight": 10000000000000000000})"), "priority/weight must be an integer"},
            {with(R"({"priority": 5 % 0})"), "priority/weight must be a finite integer"},
        });

    // Patterns that do not compile have a kind of their own. The message quotes the pattern as the
    // rule wrote it, even with `ignore_case`; what follows is compared in full just for the empty
    // `select_keys`.
    const std::string not_compiled = "RegexCompileError(\"Failed to compile regex string ";
    EXPECT_THAT(answer(with_regex(R"("(", "ignore_case": true)") + ";"), StartsWith(not_compiled + "'(': '"));
    EXPECT_THAT(answer(R"(filter_keyvals_regex([], "v", "(");)"), StartsWith(not_compiled + "'(': "));
    EXPECT_EQ(answer(with_regex(R"("x", "select_keys": [])") + ";"),
              not_compiled + "'x': 'Parsing error at position 0: select_keys must not be empty\")");
}

TEST_F(Builtins, PrintLogsEachArgument) {
    const test::LogCapture log;
    EXPECT_EQ(answer(R"(return print(1, "x");)"), "[]");
    // A superset is enough, since the run may log other lines as well. Each argument gets its own
    // line.
    EXPECT_THAT(log.lines(), testing::IsSupersetOf({"INFO hl_query::functions::qfunctions: Number(1)",
                                                    "INFO hl_query::functions::qfunctions: String(x)"}));
}

// No other test may call it: the warning is given once in the life of the process.
TEST_F(Builtins, ChunkWarnsAtItsFirstCallEvenWhenThatFails) {
    const test::LogCapture log;
    const std::string warning = "WARN hl_query::functions::qfunctions: chunk_events_by_key is deprecated";
    // The call has no arguments and fails, but the warning must already have been given.
    EXPECT_FALSE(run("chunk_events_by_key();"));
    EXPECT_EQ(log.count(warning), 1U);
    // Only neighbours with the same value are joined, so the two y stay apart. The x events of 1
    // and 2 seconds become one of 3 that starts at 6.
    expect_values({{R"(chunk_events_by_key(a + a, "v"))", "13..16 y | 6..9 x | 13..16 y | 6..9 x"}});
    EXPECT_EQ(log.count(warning), 1U);
}

}  // namespace
}  // namespace hl::query
