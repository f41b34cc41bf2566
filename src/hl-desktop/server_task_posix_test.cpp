// A stop on a disk that has filled under the store.
#include <unistd.h>

#include <future>
#include <latch>

#include "hl-desktop/server_task.h"
#include "hl-platform/process.h"
#include "support/full_disk.h"
#include "support/log_capture.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::desktop {
namespace {

using namespace std::chrono_literals;
using test::must;

std::vector<Event> event_at(std::int64_t second) {
    return {Event{.timestamp = Timestamp::from_unix_seconds(second), .data = json::Object()}};
}

// The losses that came before it are known, though the stop's own commit is not.
TEST(ShutdownDatastore, ThatTimesOutStillSaysWhatWasLostBeforeIt) {
    platform::prepare_process();  // a write beyond the limit then fails, as on a full disk
    const test::TempDir dir;
    const test::LogCapture log;
    const auto store = datastore::DatastoreHandle::open(dir / "sqlite.db");
    must(store.create_bucket(Bucket{.id = "b", ._type = "t", .client = "c", .hostname = "h"}));
    for (std::int64_t second = 0; second < 3; ++second) must(store.insert_events("b", event_at(second)));
    test::limit_file_size(static_cast<std::uint32_t>(::getpid()),
                          std::filesystem::file_size(dir / "sqlite.db-wal"));
    EXPECT_FALSE(store.force_commit());
    test::limit_file_size(static_cast<std::uint32_t>(::getpid()), std::nullopt);
    ASSERT_EQ(store.lost_answered_writes().events, 3U);

    // A request that holds the worker keeps the close from being served in time.
    std::latch busy(1);
    std::promise<void> release;
    auto held = std::async(std::launch::async, [&] {
        return store.merge_events("b", event_at(10), {},
                                  [&](std::vector<Event> chosen, std::vector<std::optional<Event>> imported) {
                                      busy.count_down();
                                      release.get_future().wait();
                                      chosen.clear();
                                      imported.clear();
                                      return chosen;
                                  });
    });
    busy.wait();
    auto lock = server::DatabaseLock::take(dir / "sqlite.db");
    ASSERT_TRUE(lock);
    const DatastoreShutdown shutdown = shutdown_datastore(store, std::move(*lock), 20ms);
    release.set_value();
    EXPECT_FALSE(shutdown.closed);
    EXPECT_EQ(
        shutdown.outcome.error(),
        "Database shutdown did not finish: timed out; pending writes may be lost\n"
        "3 events were lost after they had been answered as stored, since the database could not commit "
        "them (the log says why)");
    static_cast<void>(held.get());
}

}  // namespace
}  // namespace hl::desktop
