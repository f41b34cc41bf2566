// The JSON forms of events, which every insert, heartbeat, import and query answer goes through.
#include <benchmark/benchmark.h>

#include "sample_events.h"

namespace hl::bench {
namespace {

void read_event_list(benchmark::State& state) {
    // The text is made once, before the loop, so only the reading is timed.
    const std::string text = sample_window_events_json(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto events = read_event_list_json(text);
        benchmark::DoNotOptimize(events);
    }
    // Each iteration reads the whole list, so ten iterations at 100'000 events count as 1'000'000
    // items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(read_event_list)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The fixed cost of a call shows here, which read_event_list spreads over its many events.
void read_one_event(benchmark::State& state) {
    const std::string text =
        R"({"timestamp":"2024-01-01T09:30:00.250Z","duration":0,"data":{"app":"editor","title":"notes.txt"}})";
    for (auto _ : state) {
        auto event = read_event_json(text);
        benchmark::DoNotOptimize(event);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(read_one_event);

void write_event_list(benchmark::State& state) {
    const std::vector<Event> events = sample_window_events(static_cast<std::size_t>(state.range(0)));
    // Outlives the loop because each text dies with its iteration. The events never change, so the
    // last size times the iterations gives the total.
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh string each time, so growing the buffer is part of what is measured.
        std::string text;
        json::Writer out(text);
        serialize_event_list(out, events);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(write_event_list)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hl::bench
