#include "hl-desktop/server_task.h"

#include "hl-datastore/sqlite.h"
#include "support/log_capture.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::desktop {
namespace {

using namespace std::chrono_literals;
using test::must;

TEST(ShutdownDatastore, GivesUpOnAWorkerThatIsStuck) {
    const test::TempDir dir;
    const test::LogCapture log;
    // The worker has to create its tables, and cannot while the rival holds the file.
    auto rival =
        must(datastore::sqlite::Connection::open(dir / "sqlite.db", datastore::sqlite::Access::Create));
    must(rival.execute_batch("BEGIN EXCLUSIVE"));
    const auto store = datastore::DatastoreHandle::open(dir / "sqlite.db");

    EXPECT_FALSE(shutdown_datastore(store, 20ms));
    EXPECT_EQ(log.count("pending writes may be lost"), 1U);

    must(rival.execute_batch("ROLLBACK"));
    EXPECT_TRUE(shutdown_datastore(store, 60s));
}

}  // namespace
}  // namespace hl::desktop
