/*
 * Runs small programs through the fixture and compares their values, failures and printed answers
 * with the expected text. The cases pin down evaluation from left to right, the wording of type
 * errors, what a return means, the handing over of values at their last read, and the points at
 * which a deadline takes effect.
 */
#include "hl-query/interpret.h"

#include <thread>

#include "hl-base/log.h"
#include "hl-query/fixture_test.h"

namespace hl::query {
namespace {

using Language = QueryTest;

// Equality is one more link in the chain: `007. / 2 == 3.5 == True` goes from 3.5 to true and then
// compares true with true. This is why `5 % 0` and `a + [1]` stand in parentheses on the right of
// `==`. The remainder by zero is not a number, so it is written as null and differs from itself.
TEST_F(Language, EvaluatesLiteralsAndOperatorsFromLeftToRight) {
    expect_values({
        {"1 + 2 * 3", "9.0"},
        {"1 + (2 * 3) - -0.5", "7.5"},
        {"007. / 2 == 3.5 == True", "true"},
        {"[-5 % 3, 5 % 0, -0]", "[-2.0,null,-0.0]"},
        {R"("a\"b" + "\n")", R"("a\"b\\n")"},
        {R"("C:\dir\")", R"("C:\\dir\\")"},
        {R"([1] + ["x", [false]])", R"([1.0,"x",[false]])"},
        {R"({"b": undefined, "a": print(), "B": {}, "b": 2})", R"({"B":{},"a":[],"b":2.0})"},
        {R"([[1] == ["1"], {"k": [1]} == {"k": [1]}, {"k": 1} == {"l": 1}, [flood] == [flood]])",
         "[false,true,false,false]"},
        {"[5 % 0 == (5 % 0), print() == print(), a == a, a == b, a + [1] == (a + [1])]",
         "[false,true,true,false,true]"},
        {"b + a", R"(1..14 {"n":1.0,"url":"example.org"} | 13..16 y | 6..7 x | 0..2 x)"},
        {"[1] + limit_events(a, 1)",
         R"([1.0,{"id":3,"timestamp":"1970-01-01T00:00:13Z","duration":3.0,"data":{"v":"y"}}])"},
        {"TIMEINTERVAL", R"("1970-01-01T00:00:00+00:00/1970-01-01T01:00:00+00:00")"},
        {R"([{"f": flood}])", "Query function was unevaluated and was attempted to be serialized, panic!"},
    });
}

// With `+` the left operand decides which kind the message asks for, so `1 + "1"` wants a number
// and `"1" + 1` does not.
TEST_F(Language, RefusesOperandsOfTheWrongKind) {
    expect_failures(
        FailureKind::InvalidType,
        {
            {R"(1 + "1")", "Cannot use + on something that is not a number with a number!"},
            {R"("1" + 1)", "Cannot use + on something that is not a list with a list!"},
            {"true + true", "Cannot use + on something that is not a number, list or string!"},
            {"[] * 2", "Cannot sub something that is not a number!"},
            {"flood == flood",
             "Cannot compare values of different types Function(flood) and Function(flood)"},
            {R"([0.5, "x", [true]] == {"k": print(), "l": 3})",
             R"(Cannot compare values of different types List([Number(0.5), String(x), List([Bool(true)])]) and Dict({"k": None(), "l": Number(3)}))"},
        });
    // Negative zero counts as zero for a division, which fails, while `5 % 0` yields a value.
    EXPECT_EQ(answer("1 / -0;"), R"(MathError("Tried to divide by zero!"))");
}

// An assignment yields the empty value, written as `[]`, hence the answer to `return x = 1;`. The
// `elif 1 / 0` causes no failure because an earlier branch has been taken by then.
TEST_F(Language, RunsEveryStatementAndAnswersWithReturn) {
    expect_answers({
        {";; # nothing", "EmptyQuery"},
        {"if false { return 1; }", "EmptyQuery"},
        {"return 1; RETURN = RETURN + 1;", "2.0"},
        {"return 1; missing(absent);", R"(VariableNotDefined("absent"))"},
        {"return x = 1;", "[]"},
        {"if false { x = 1; } elif true { x = 2; } elif 1 / 0 {} else { x = 3; } return x;", "2.0"},
        {"if false {} else { if true { return 3; } }", "3.0"},
        {"if 1 {}", R"~(InvalidType("Cannot compare values of different types Number(1) and Bool(true)"))~"},
        {"f = contains; contains = 1; return f([2], 2);", "true"},
        {"print = 1; print();", R"(InvalidType("print"))"},
    });
}

// Each program would give another answer if a value were handed over too early or changed while
// shared. In `x = x + x` the left read must leave `x` in place for the right one, in `f(f)` the
// argument must leave the function for the call, and a skipped assignment in a block must not make
// `y = x` the last read of `x`.
TEST_F(Language, NeverShowsThatValuesAreSharedOrHandedOver) {
    expect_answers({
        {"x = [1]; y = x + [2]; x = x + x; return [x, y];", "[[1.0,1.0],[1.0,2.0]]"},
        {R"(x = "a"; y = x; x = x + "b"; return [y, x, x];)", R"(["a","ab","ab"])"},
        {"x = [1]; y = x; if false { x = 2; } return x;", "[1.0]"},
        {"x = true; if x == false {} elif x { return x; }", "true"},
        {"return [1]; x = RETURN + [2];", "[1.0]"},
        {"f = print; return f(f);", "[]"},
        {R"(t = TIMEINTERVAL; return sum_durations(query_bucket("a"));)", "6.0"},
        {R"(e = query_bucket("a"); flood(e); tag(e, []); return e;)", "13..16 y | 6..7 x | 0..2 x"},
    });
}

TEST_F(Language, StopsBetweenStatementsOnceTheDeadlineHasPassed) {
    const auto stopped_before = [](const std::string& step) {
        return "TimeBudgetExceeded(\"query stopped before " + step +
               ": time budget exceeded (split the query into shorter timeperiods, or raise "
               "query_timeout_secs)\")";
    };
    // The empty statement between the two semicolons is not counted, so the program has two.
    EXPECT_EQ(answer("x = 1;; return x;", std::chrono::steady_clock::now()),
              stopped_before("statement 1 of 2"));

    // The log holds `print` up until the deadline. On a machine too busy to get there in time, it is tried
    // again.
    std::string inside_block = stopped_before("statement 1 of 1");
    // Starts out with the text that means "too late", so the body runs at least once. The budget
    // doubles from 5 to 10 to 20 milliseconds and so on until the run gets into the block.
    for (std::chrono::milliseconds budget(5); inside_block == stopped_before("statement 1 of 1");
         budget *= 2) {
        const auto deadline = std::chrono::steady_clock::now() + budget;
        // `print` writes to the log at level Info and does not return before this receiver does,
        // so the deadline has passed by the time the block reaches `return 1`.
        log::install({.targets = {{"hl_query", log::Level::Info}}}, [deadline](const log::Record&) {
            while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_until(deadline);
        });
        inside_block = answer("if true { print(1); return 1; }", deadline);
        // Replaces the receiver that sleeps, so that it does not stay installed for later tests.
        log::install({}, [](const log::Record&) {});
    }
    EXPECT_EQ(inside_block, stopped_before("the next statement of an if block"));
}

}  // namespace
}  // namespace hl::query
