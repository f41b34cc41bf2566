#include "hl-desktop/server_task.h"

#include "hl-datastore/sqlite.h"
#include "hl-platform/file.h"
#include "support/log_capture.h"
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
    const auto open_lock = [&] {
        return must(platform::File::open(dir / "sqlite.db.lock", platform::OpenMode::OpenOrCreate));
    };
    platform::File lock = open_lock();
    ASSERT_TRUE(must(lock.try_lock()));

    const std::string reason = "Database shutdown did not finish: timed out; pending writes may be lost";
    EXPECT_EQ(shutdown_datastore(store, std::move(lock), 20ms).error(), reason);
    EXPECT_EQ(log.count(reason), 1U);
    // A next server would open the file while this one may still write to it.
    platform::File next_server = open_lock();
    EXPECT_FALSE(must(next_server.try_lock()));

    must(rival.execute_batch("ROLLBACK"));
    must(next_server.lock());
    EXPECT_TRUE(store.close());
    EXPECT_TRUE(shutdown_datastore(store, std::move(next_server), 60s));
}

}  // namespace
}  // namespace hl::desktop
