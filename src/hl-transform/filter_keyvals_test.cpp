/*
 * Checks that the two list filters split a list between them, and how the regex filter treats
 * values that are not texts and searches that fail.
 */
#include "hl-transform/filter_keyvals.h"

#include "hl-transform/notation_test.h"
#include "support/log_capture.h"

namespace hl::transform {
namespace {

using test::events_from;
using test::notation;

TEST(FilterKeyvals, SplitsAListByExactValues) {
    const auto events = events_from(R"(0..1 {"v":1} | 1..2 {"v":1.0} | 2..3 a | 3..4 | 4..5 b)");
    const json::Array values{1, "a"};
    EXPECT_EQ(notation(filter_keyvals(events, "v", values)), R"(0..1 {"v":1} | 2..3 a)");
    EXPECT_EQ(notation(exclude_keyvals(events, "v", values)), R"(1..2 {"v":1.0} | 3..4 | 4..5 b)");
}

TEST(FilterKeyvalsRegex, SearchesTextsOnly) {
    const auto events = events_from(R"(0..1 abc | 1..2 cab | 2..3 {"v":5} | 3..4 | 4..5 x5x)");
    // "cab" fails because the anchor belongs to "a" alone, and the number 5 is not a text, while
    // "x5x" is hit in its middle.
    EXPECT_EQ(notation(filter_keyvals_regex(events, "v", test::must(Regex::compile("^a|5")))),
              "0..1 abc | 4..5 x5x");
}

TEST(FilterKeyvalsRegex, DropsAndReportsEveryEventOnWhichTheMatchFails) {
    const test::LogCapture log;
    // Both events are copies that share one data object, so the single remembered failure has to
    // be reported twice.
    const std::vector<Event> events(2, test::event_from("0..1 " + std::string(64, 'a') + "!"));
    EXPECT_THAT(filter_keyvals_regex(events, "v", test::must(Regex::compile("(a+)+$"))), testing::IsEmpty());
    EXPECT_EQ(log.count("WARN hl_transform::filter_keyvals: Failed to run regex: "), 2U);
}

}  // namespace
}  // namespace hl::transform
