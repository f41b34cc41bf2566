#include "hl-desktop/server_task.h"

#include "hl-datastore/sqlite.h"
#include "support/log_capture.h"
#include "support/program.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::desktop {
namespace {

using namespace std::chrono_literals;
using test::must;

TEST(ShutdownDatastore, GivesUpOnAWorkerThatIsStuckAndHoldsItsLockUntilItHasClosed) {
    const test::TempDir dir;
    const test::LogCapture log;
    // The worker has to create its tables, and cannot while the rival holds the file.
    auto rival =
        must(datastore::sqlite::Connection::open(dir / "sqlite.db", datastore::sqlite::Access::Create));
    must(rival.execute_batch("BEGIN EXCLUSIVE"));
    const auto store = datastore::DatastoreHandle::open(dir / "sqlite.db");
    const auto take_lock = [&] { return server::DatabaseLock::take(dir / "sqlite.db"); };
    auto lock = take_lock();
    ASSERT_TRUE(lock);

    const std::string reason = "Database shutdown did not finish: timed out; pending writes may be lost";
    const DatastoreShutdown stuck = shutdown_datastore(store, std::move(*lock), 20ms);
    EXPECT_FALSE(stuck.closed);
    EXPECT_EQ(stuck.outcome.error(), reason);
    EXPECT_EQ(log.count(reason), 1U);
    // A next server would open the file while this one may still write to it.
    EXPECT_TRUE(take_lock().error().in_use());

    must(rival.execute_batch("ROLLBACK"));
    EXPECT_TRUE(store.close());
    // The closing thread lets go as it ends.
    std::optional<server::DatabaseLock> next_server;
    ASSERT_TRUE(test::eventually([&] {
        if (auto taken = take_lock()) next_server.emplace(std::move(*taken));
        return next_server.has_value();
    }));
    EXPECT_TRUE(shutdown_datastore(store, std::move(*next_server), 60s).clean());
}

}  // namespace
}  // namespace hl::desktop
