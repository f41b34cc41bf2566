#include "client/queries.h"

#include "support/log_capture.h"
#include "support/results.h"

namespace hl::client {
namespace {

using ::testing::HasSubstr;

TEST(CannedQuery, KeepsThePresentTimeAndCategorisesIt) {
    const CannedQueryParams params{
        .window_bucket_id = "w\"x",
        .afk_bucket_id = "a",
        .categories = {{{"Work", "Code"}, {"regex", R"(\d"x)", true}}, {{"Media"}, {"none", "unused"}}},
        .always_active_pattern = "Zoom",
    };
    EXPECT_EQ(build_canned_query(params), R"q(events = flood(query_bucket(find_bucket("w\"x")));
not_afk = flood(query_bucket(find_bucket("a")));
not_afk = filter_keyvals(not_afk, "status", ["not-afk"]);
not_treat_as_afk = filter_keyvals_regex(events, "app", "Zoom");
not_afk = period_union(not_afk, not_treat_as_afk);
not_treat_as_afk = filter_keyvals_regex(events, "title", "Zoom");
not_afk = period_union(not_afk, not_treat_as_afk);
events = filter_period_intersect(events, not_afk);
events = categorize(events, [[["Work", "Code"], {"type": "regex", "regex": "\d\"x", "ignore_case": true}], )q"
                                          R"([["Media"], {"type": "none", "ignore_case": false}]]);)");
}

TEST(CannedQuery, ReadsEachBrowserThatABucketNames) {
    CannedQueryParams params{.window_bucket_id = "w",
                             .browser_bucket_ids = {"unheard-of", "edge-brave"},
                             .category_filter = {{"A", "B"}, {"C"}},
                             .active_only = false,
                             .always_active_pattern = "unused"};
    EXPECT_EQ(build_canned_query(params), R"(events = flood(query_bucket(find_bucket("w")));
browser_events = [];
events_brave = flood(query_bucket("edge-brave"));
window_brave = filter_keyvals(events, "app", ["brave.exe"]);
events_brave = filter_period_intersect(events_brave, window_brave);
events_brave = split_url_events(events_brave);
browser_events = concat(browser_events, events_brave);
browser_events = sort_by_timestamp(browser_events);
events_edge = flood(query_bucket("edge-brave"));
window_edge = filter_keyvals(events, "app", ["msedge.exe","Microsoft Edge"]);
events_edge = filter_period_intersect(events_edge, window_edge);
events_edge = split_url_events(events_edge);
browser_events = concat(browser_events, events_edge);
browser_events = sort_by_timestamp(browser_events);
events = filter_keyvals(events, "$category", [["A","B"],["C"]]))");

    params.active_only = true;
    EXPECT_THAT(build_canned_query(params),
                HasSubstr("not_afk = period_union(not_afk, audible_events);\nevents = "));
}

TEST(CannedQuery, LetsNoLastBackslashEscapeItsLiteral) {
    const test::LogCapture log;
    EXPECT_EQ(format_category_rules(
                  {{{"A\\", "B"}, {"regex", "a"}}, {{"C"}, {"regex\\", "c"}}, {{"D"}, {"regex", R"(C:\\)"}}}),
              R"q([[["D"], {"type": "regex", "regex": "C:\\(?:)", "ignore_case": false}]])q");
    EXPECT_EQ(log.count("WARN"), 2U);
    EXPECT_THAT(build_canned_query({.always_active_pattern = R"(D:\\)"}),
                HasSubstr(R"q("app", "D:\\(?:)");)q"));
}

}  // namespace
}  // namespace hl::client
