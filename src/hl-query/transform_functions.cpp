/*
 * Adapts the event transforms to the form in which the query language calls its functions. A
 * handler takes a `Call`, checks the number of arguments, converts them in order and wraps what
 * the transform returns in a `QueryValue`; the first argument that does not convert ends the call.
 * Transforms of the same shape share a template, and the others have a handler of their own.
 * Handlers that consume an event list move it out of the call, so the arguments cannot be relied
 * on afterwards. `transform_functions` hands out the table that ties names to handlers.
 */
#include "hl-query/functions.h"

#include <array>
#include <atomic>

#include "hl-base/number.h"
#include "hl-query/params.h"
#include "hl-query/period_memory.h"
#include "hl-query/rules.h"
#include "hl-transform/chunk.h"
#include "hl-transform/classify.h"
#include "hl-transform/filter_keyvals.h"
#include "hl-transform/filter_period.h"
#include "hl-transform/flood.h"
#include "hl-transform/merge.h"
#include "hl-transform/merge_subwatcher_fields.h"
#include "hl-transform/period_union.h"
#include "hl-transform/regex_cache.h"
#include "hl-transform/sort.h"
#include "hl-transform/split_url.h"
#include "hl-transform/union_no_overlap.h"

namespace hl::query {
namespace {

using Events = std::vector<Event>;

// The transform is a template argument, not a runtime one, so each instance is an ordinary
// function that fits the `BuiltinFn` pointer in the table.
template <Events (*Transform)(Events)>
QueryResult<QueryValue> over_one_list(Call& call) {
    // The count comes first, because the arguments are then read by index.
    HL_TRY(expect_arguments(call, 1));
    // Moved, because a reference left behind in the call would keep the list shared, and taking a
    // shared list copies it.
    HL_TRY_ASSIGN(Events events, param_to_event_list(std::move(call.arguments[0])));
    return QueryValue(Transform(std::move(events)));
}

template <Events (*Transform)(Events, Events)>
QueryResult<QueryValue> over_two_lists(Call& call) {
    HL_TRY(expect_arguments(call, 2));
    HL_TRY_ASSIGN(Events first, param_to_event_list(std::move(call.arguments[0])));
    HL_TRY_ASSIGN(Events second, param_to_event_list(std::move(call.arguments[1])));
    QueryValue result(Transform(std::move(first), std::move(second)));
    // Both inputs may be within the bound and the result beyond it: 9,000,000 events from each
    // list would make 18,000,001 items with the list itself, against a limit of 16,777,216.
    HL_TRY(check_extent(result.extent()));
    return result;
}

template <auto Transform>
QueryResult<QueryValue> by_values(Call& call) {
    HL_TRY(expect_arguments(call, 3));
    HL_TRY_ASSIGN(Events events, param_to_event_list(std::move(call.arguments[0])));
    HL_TRY_ASSIGN(const std::string key, param_to_string(call.arguments[1]));
    HL_TRY_ASSIGN(const auto values, param_to_json_values(call.arguments[2]));
    return QueryValue(Transform(std::move(events), key, values));
}

// `ReadRules` turns the second argument into what `Transform` expects, so the two must be paired
// correctly in the table.
template <auto Transform, auto ReadRules>
QueryResult<QueryValue> by_rules(Call& call) {
    HL_TRY(expect_arguments(call, 2));
    HL_TRY_ASSIGN(Events events, param_to_event_list(std::move(call.arguments[0])));
    HL_TRY_ASSIGN(const auto rules, ReadRules(call.arguments[1]));
    return QueryValue(Transform(std::move(events), rules));
}

// Not an instance of `by_rules`, because a call that carries a memory goes through it. The rules
// are then moved into that call, which is why they are not const here.
QueryResult<QueryValue> categorize(Call& call) {
    HL_TRY(expect_arguments(call, 2));
    HL_TRY_ASSIGN(Events events, param_to_event_list(std::move(call.arguments[0])));
    HL_TRY_ASSIGN(auto rules, param_to_category_rules(call.arguments[1]));
    if (call.memory == nullptr) return QueryValue(transform::categorize(std::move(events), rules));
    return QueryValue(call.memory->categorize(std::move(events), std::move(rules)));
}

QueryResult<QueryValue> flood(Call& call) {
    HL_TRY(expect_arguments(call, 2, 1));
    HL_TRY_ASSIGN(Events events, param_to_event_list(std::move(call.arguments[0])));
    // The second argument may be left out, which gives 5 seconds.
    HL_TRY_ASSIGN(const double seconds, call.arguments.size() > 1 ? param_to_number(call.arguments[1]) : 5.0);
    const auto pulsetime = duration_from_seconds(seconds);
    // An empty `pulsetime` means that no duration can hold the number. The sign needs a test of
    // its own, since a small negative number does fit a duration. Both must precede the
    // dereference below.
    if (!pulsetime || seconds < 0) {
        return invalid_parameters(
            "flood pulsetime must be a non-negative number of seconds (at most ~292 years), got {}",
            format_double_plain(seconds));
    }
    return QueryValue(transform::flood(std::move(events), *pulsetime));
}

// The events are not moved: the argument stays in the call while the transform reads them through
// the view.
QueryResult<QueryValue> merge_events_by_keys(Call& call) {
    HL_TRY(expect_arguments(call, 2));
    HL_TRY_ASSIGN(const auto events, param_to_event_view(call.arguments[0]));
    HL_TRY_ASSIGN(const auto keys, param_to_string_list(call.arguments[1]));
    return QueryValue(transform::merge_events_by_keys(events, keys));
}

QueryResult<QueryValue> merge_subwatcher_fields(Call& call) {
    const std::size_t given = call.arguments.size();
    // Counted by hand so that the message can name both accepted counts.
    if (given != 3 && given != 4) {
        return invalid_parameters("Expected 3 or 4 parameters in function, got {}", given);
    }
    HL_TRY_ASSIGN(const auto base_events, param_to_event_view(call.arguments[0]));
    HL_TRY_ASSIGN(const auto subwatcher_events, param_to_event_view(call.arguments[1]));
    HL_TRY_ASSIGN(const auto fields, param_to_string_list(call.arguments[2]));
    // Without a fourth argument the conflict mode is `base_wins`. The name is not checked here; an
    // error from the transform becomes a parameter error below.
    HL_TRY_ASSIGN(const std::string conflict, given == 4 ? param_to_string(call.arguments[3]) : "base_wins");
    auto merged = transform::merge_subwatcher_fields(base_events, subwatcher_events, fields, conflict);
    // The error text is passed as an argument and not as the format, so braces in it are printed
    // as they are.
    if (!merged) return invalid_parameters("{}", merged.error());
    return QueryValue(std::move(*merged));
}

QueryResult<QueryValue> chunk_events_by_key(Call& call) {
    // `test_and_set` returns the earlier state, so only the first call in the process warns, even
    // when several threads arrive together. It runs before the arguments are checked, so a call
    // that then fails has used up the warning.
    if (static std::atomic_flag warned; !warned.test_and_set()) {
        kFunctionLog.warn(
            "chunk_events_by_key is deprecated and will be removed. There is no drop-in replacement: "
            "merge_events_by_keys merges all events with the same value (also across gaps).");
    }
    HL_TRY(expect_arguments(call, 2));
    HL_TRY_ASSIGN(const auto events, param_to_event_view(call.arguments[0]));
    HL_TRY_ASSIGN(const std::string key, param_to_string(call.arguments[1]));
    return QueryValue(transform::chunk_events_by_key(events, key));
}

QueryResult<QueryValue> filter_keyvals_regex(Call& call) {
    HL_TRY(expect_arguments(call, 3));
    HL_TRY_ASSIGN(Events events, param_to_event_list(std::move(call.arguments[0])));
    HL_TRY_ASSIGN(const std::string key, param_to_string(call.arguments[1]));
    HL_TRY_ASSIGN(const std::string pattern, param_to_string(call.arguments[2]));
    // The result is kept in a local so that what it holds outlives the transform, which gets a
    // plain reference. Of the two stars below, one opens the result and the other the handle
    // inside it.
    const auto regex = transform::classify_regex_cache().compile(pattern);
    if (!regex) {
        return failure(FailureKind::RegexCompileError, "Failed to compile regex string '{}': {}", pattern,
                       regex.error());
    }
    return QueryValue(transform::filter_keyvals_regex(std::move(events), key, **regex));
}

// The names are the ones that programs write. A handler must have exactly the `BuiltinFn`
// signature, and `to_array` counts the entries, so adding a function takes one line.
constexpr auto kFunctions = std::to_array<Function>({
    {"sort_by_duration", over_one_list<transform::sort_by_duration>},
    {"sort_by_timestamp", over_one_list<transform::sort_by_timestamp>},
    {"split_url_events", over_one_list<transform::split_url_events>},
    {"filter_period_intersect", over_two_lists<transform::filter_period_intersect>},
    {"period_union", over_two_lists<transform::period_union>},
    {"union_no_overlap", over_two_lists<transform::union_no_overlap>},
    {"filter_keyvals", by_values<transform::filter_keyvals>},
    {"exclude_keyvals", by_values<transform::exclude_keyvals>},
    {"categorize", categorize},
    {"tag", by_rules<transform::tag, param_to_tag_rules>},
    {"flood", flood},
    {"merge_events_by_keys", merge_events_by_keys},
    {"merge_subwatcher_fields", merge_subwatcher_fields},
    {"chunk_events_by_key", chunk_events_by_key},
    {"filter_keyvals_regex", filter_keyvals_regex},
});

}  // namespace

// The table has static storage, so the span stays valid as long as the program runs.
std::span<const Function> transform_functions() {
    return kFunctions;
}

}  // namespace hl::query
