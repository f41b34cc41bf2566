// The transforms that every summary runs over all of its events.
#include <benchmark/benchmark.h>

#include "hl-transform/classify.h"
#include "hl-transform/flood.h"
#include "hl-transform/merge.h"
#include "sample_events.h"

namespace hl::bench {
namespace {

// Each transform takes its list by value, so each iteration starts from a copy made outside the timing.
template <class Transform>
void time_on_copies(benchmark::State& state, Transform transform) {
    // Stays const and is only copied from, so each iteration gets the same input.
    const std::vector<Event> events = sample_window_events(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The clock stands still while the list is copied. The copy is needed because the
        // transform may use up its list, and a second iteration would then start from a moved-from
        // one.
        state.PauseTiming();
        std::vector<Event> copy = events;
        state.ResumeTiming();
        // The result is destroyed at the end of the loop body with the clock running, so releasing
        // it counts too.
        auto result = transform(std::move(copy));
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void flood(benchmark::State& state) {
    time_on_copies(state, [](std::vector<Event> events) {
        // The qualified name reaches the transform, since plain `flood` would be this benchmark.
        // The sample leaves gaps of 1 second, all below the 5 seconds given here.
        return transform::flood(std::move(events), std::chrono::seconds(5));
    });
}
BENCHMARK(flood)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Rules of the kind that people write: a word or two for each of some twenty categories.
std::vector<transform::CategoryRule> sample_rules() {
    // The patterns differ in how much of the sample they hit. "document 1\d\b" matches document 15
    // but not document 150, as the number must end there, while "document 2[0-4]" matches both
    // document 20 and document 200. Words such as "news" or "invoice" occur in no sample title.
    static constexpr std::array<std::string_view, 20> kPatterns{"editor|terminal",
                                                                "document 1\\d\\b",
                                                                "mail",
                                                                "chat|meeting",
                                                                "player",
                                                                "calendar",
                                                                "files",
                                                                "document 2[0-4]",
                                                                "news",
                                                                "review",
                                                                "(?i)SPEC",
                                                                "invoice",
                                                                "plan",
                                                                "notes",
                                                                "video",
                                                                "music",
                                                                "shopping",
                                                                "bank",
                                                                "travel",
                                                                "document 3\\d\\d"};
    std::vector<transform::CategoryRule> rules;
    for (std::size_t i = 0; i < kPatterns.size(); ++i) {
        auto rule = transform::new_regex_rule(kPatterns[i], false, std::nullopt);
        // A pattern that is refused stops the run, so the timing never covers a shorter list of
        // rules; it also guards the dereference below.
        if (!rule) throw std::runtime_error(rule.error());
        // The index keeps the categories apart: pattern 3 gives "Work" and "Category 3".
        rules.push_back({.category = {"Work", fmt::format("Category {}", i)}, .rule = std::move(*rule)});
    }
    return rules;
}

void categorize(benchmark::State& state) {
    // Built once, so making the rules is not timed. The lambda holds them by reference, which is
    // enough because time_on_copies returns before they go.
    const auto rules = sample_rules();
    time_on_copies(
        state, [&](std::vector<Event> events) { return transform::categorize(std::move(events), rules); });
}
BENCHMARK(categorize)->Arg(100'000)->Unit(benchmark::kMillisecond);

void merge_events_by_keys(benchmark::State& state) {
    // The sample has at most 400 pairs of these two values, however many events are asked for.
    const std::vector<std::string> keys{"app", "title"};
    time_on_copies(state,
                   [&](std::vector<Event> events) { return transform::merge_events_by_keys(events, keys); });
}
BENCHMARK(merge_events_by_keys)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hl::bench
