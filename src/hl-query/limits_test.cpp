/*
 * Drives programs up to the bounds on nesting, length, size of values and memory, and checks that
 * what lies beyond is answered with a message. For the memory tests it replaces the global
 * `operator new` and `operator delete` by versions that refuse a request above a bound kept per
 * thread. A test lowers that bound with `allow_allocations_up_to`, which puts the old one back at
 * the end of the scope.
 */
#include <cstdlib>
#include <limits>
#include <new>

#include "hl-base/scope_exit.h"
#include "hl-query/fixture_test.h"
#include "hl-query/parser.h"

// Lets a test fail the large allocations of its own thread.
namespace {
// Bounds the size of a single request, not the sum of them. The initial value refuses nothing.
thread_local std::size_t largest_allocation = std::numeric_limits<std::size_t>::max();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // `malloc(0)` may return null, which would look like a refusal, so at least one byte is
    // requested.
    return size <= largest_allocation ? std::malloc(size > 0 ? size : 1) : nullptr;
}
void* operator new(std::size_t size) {
    // Built on the form above, so that both obey the same bound.
    if (void* memory = operator new(size, std::nothrow)) return memory;
    throw std::bad_alloc();
}
// The memory comes from `malloc`, so both forms of `delete` have to give it to `free`.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace hl::query {
namespace {

using Limits = QueryTest;
using testing::HasSubstr;
using testing::StartsWith;

std::string repeated(std::string_view text, std::size_t times) {
    std::string result;
    while (times-- > 0) result += text;
    return result;
}

auto allow_allocations_up_to(std::size_t bytes) {
    // The exchange sets the new bound while the capture is made. The caller must keep the returned
    // object in a variable, or the old bound is back at once.
    return ScopeExit([before = std::exchange(largest_allocation, bytes)] { largest_allocation = before; });
}

TEST_F(Limits, NestingRunsUpToTheBoundAndIsRefusedBeyondIt) {
    struct Brackets {
        const char* open;
        const char* close;
    };
    const Brackets kinds[] = {
        {"(0 + ", ")"}, {"[", "]"}, {R"({"k": )", "}"}, {"print(", ")"}, {"if true { ", "; }"}};
    for (const Brackets& brackets : kinds) {
        const auto nested = [&](std::size_t depth) {
            return answer(repeated(brackets.open, depth) + "1" + repeated(brackets.close, depth) +
                          "; return 1;");
        };
        EXPECT_EQ(nested(kMaxNesting), "1.0") << brackets.open;
        // Far enough beyond the bound that a parser without one would risk running out of stack.
        EXPECT_THAT(nested(100'000), AllOf(StartsWith("ParsingError("), HasSubstr("levels of nesting")))
            << brackets.open;
    }
}

// Length is not nesting: operands, items, statements and `elif` branches stand side by side in the
// tree. Handling them by recursion instead of a loop would go up to 100,000 calls deep.
TEST_F(Limits, LongFlatProgramsRun) {
    EXPECT_EQ(answer("return 0" + repeated("+1", 100'000) + ";"), "100000.0");
    EXPECT_EQ(answer("return contains([" + repeated("0,", 100'000) + "1], 1);"), "true");
    EXPECT_EQ(answer("x = [];" + repeated("x = x + [1];", 20'000) + "return contains(x, 1);"), "true");
    EXPECT_EQ(answer("if false {}" + repeated(" elif false {}", 20'000) + " else { return 1; }"), "1.0");
}

TEST_F(Limits, AValueCannotBeDeepenedOrDoubledWithoutEnd) {
    for (const char* step : {"x = [x];", R"(x = {"k": x};)", "x = [] + [x];"}) {
        // Exactly as many steps as there are levels allowed. The comparison then has to walk down
        // through all of them.
        EXPECT_EQ(answer("x = 1;" + repeated(step, kMaxExtent.depth) + "return x == x;"), "true");
        EXPECT_EQ(answer("x = 1;" + repeated(step, 1000)),
                  R"(InvalidType("Cannot nest values more than 256 levels deep!"))");
    }
    // Sharing keeps each step cheap in memory while the count of items at least doubles, so
    // without a bound 100 steps would reach more than 2^100.
    for (const char* step : {"x = [x, x];", R"(x = {"k": x, "l": x};)", "x = [x] + [x];"}) {
        EXPECT_EQ(answer("x = 1;" + repeated(step, 100)),
                  R"(InvalidType("Cannot build a value of more than 16777216 items!"))");
    }
}

TEST_F(Limits, AListMadeByJoiningHoldsAsManyItemsAsOneWrittenOutWhole) {
    // Shared, so that a few statements reach the bound: `x` counts 2^23 - 1 items, and two of it with one
    // number more, in one list, are exactly as many as a value may hold.
    const std::string half = "x = 1;" + repeated("x = [x, x];", 22);
    const char* const refused = R"(InvalidType("Cannot build a value of more than 16777216 items!"))";
    const struct {
        const char* list;
        const char* answer;
    } cases[] = {
        {"[x, x, 1]", "1.0"},         {"[x] + [x, 1]", "1.0"},      {"[x, x] + [1]", "1.0"},
        {"[] + [x, x, 1]", "1.0"},    {"[x, x, 1, 1]", refused},    {"[x] + [x, 1, 1]", refused},
        {"[x, 1] + [x, 1]", refused}, {"[x, x, 1] + [1]", refused},
    };
    for (const auto& [list, expected] : cases) {
        EXPECT_EQ(answer(half + "y = " + list + "; return 1;"), expected) << list;
    }
}

TEST_F(Limits, AFailedAllocationIsAnAnswer) {
    const auto limit = allow_allocations_up_to(1 << 20);
    // Four bytes doubled 20 times are 4 MiB, four times the largest request allowed.
    EXPECT_EQ(answer(R"(x = "text";)" + repeated("x = x + x;", 20)),
              R"(InvalidType("Not enough memory for the values of this query!"))");
    // Here the run itself succeeds, as it makes 20 small lists that share their parts. Written out
    // they hold 2^20 numbers, and the text is too long for one allocation.
    EXPECT_EQ(answer("RETURN = 1;" + repeated("return [RETURN, RETURN];", 20)),
              "Not enough memory to write the result of the query");
}

TEST_F(Limits, AListIsNeitherCopiedByReadingNorByTransformingItsOnlyHolder) {
    add_bucket("long", repeated("0..1 x | ", 2000) + "0..1 x");
    // Room for 1000 events in one piece, while the list has 2001, so copying it into another list
    // would fail.
    const auto limit = allow_allocations_up_to(1000 * sizeof(Event));
    EXPECT_EQ(answer(R"(e = query_bucket("long"); total = sum_durations(e); merge_events_by_keys(e, ["v"]);
                        e = tag(e, []); kept = e; e = filter_keyvals(kept, "v", ["x"]);
                        return [total, sum_durations(flood(e))];)"),
              "[2001.0,1.0]");
}

}  // namespace
}  // namespace hl::query
