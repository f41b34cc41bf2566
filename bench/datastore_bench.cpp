// The datastore's busiest requests: reading a bucket's history, as a list or into a file, and the heartbeat
// that watchers send every few seconds. Each store is a file in a folder of its own, as a user's is. The work
// is done on the store's own thread, so these count the time that a caller waits, not the caller's processor
// time.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "hl-base/crypto.h"
#include "hl-datastore/datastore.h"
#include "sample_events.h"

namespace hl::bench {
namespace {

namespace fs = std::filesystem;
using datastore::DatastoreHandle;

// A database file in a fresh folder, removed again with it.
class TemporaryStore {
public:
    TemporaryStore() : folder_(fs::temp_directory_path() / ("horalog-bench-" + random_uuid())) {
        fs::create_directory(folder_);
        handle_.emplace(DatastoreHandle::open(folder_ / "sqlite.db"));
        check(handle_->create_bucket({.id = "window", ._type = "currentwindow", .hostname = "desk"}));
    }
    ~TemporaryStore() {
        handle_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    TemporaryStore(const TemporaryStore&) = delete;
    TemporaryStore& operator=(const TemporaryStore&) = delete;

    [[nodiscard]] const DatastoreHandle& handle() const { return *handle_; }

    template <class T>
    static void check(const T& response) {
        if (!response) throw std::runtime_error("the datastore refused a request of the benchmark");
    }

private:
    fs::path folder_;
    std::optional<DatastoreHandle> handle_;
};

void read_events(benchmark::State& state) {
    const TemporaryStore store;
    TemporaryStore::check(store.handle().insert_events(
        "window", sample_window_events(static_cast<std::size_t>(state.range(0)))));
    TemporaryStore::check(store.handle().force_commit());
    for (auto _ : state) {
        auto events = store.handle().get_events("window");
        TemporaryStore::check(events);
        benchmark::DoNotOptimize(events);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(read_events)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the events route and the export do with a bucket: each writes its document as it reads, into a file
// once it has outgrown memory.
void write_events_json(benchmark::State& state) {
    const TemporaryStore store;
    TemporaryStore::check(store.handle().insert_events(
        "window", sample_window_events(static_cast<std::size_t>(state.range(0)))));
    TemporaryStore::check(store.handle().force_commit());
    for (auto _ : state) TemporaryStore::check(store.handle().write_events_json("window", {}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(write_events_json)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void export_json(benchmark::State& state) {
    const TemporaryStore store;
    TemporaryStore::check(store.handle().insert_events(
        "window", sample_window_events(static_cast<std::size_t>(state.range(0)))));
    TemporaryStore::check(store.handle().force_commit());
    for (auto _ : state) {
        auto file = platform::File::temporary();
        TemporaryStore::check(file);
        TemporaryStore::check(store.handle().export_json("window", *file));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(export_json)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Mostly the same window again, which extends the last event; now and then another one, which begins a new
// event.
void heartbeat(benchmark::State& state) {
    const TemporaryStore store;
    const std::vector<Event> windows = sample_window_events(64);
    Timestamp time = Timestamp::from_unix_seconds(1'704'067'200);
    std::size_t beat = 0;
    for (auto _ : state) {
        Event event = windows[(beat++ / 8) % windows.size()];
        event.timestamp = time;
        event.duration = Duration();
        time += std::chrono::seconds(1);
        auto stored = store.handle().heartbeat("window", std::move(event), 5);
        TemporaryStore::check(stored);
        benchmark::DoNotOptimize(stored);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(heartbeat)->UseRealTime();

}  // namespace
}  // namespace hl::bench
