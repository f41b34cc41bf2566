#include "hl-sync/staging_prune.h"

#include <sqlite3.h>

#include <functional>
#include <future>

#include "hl-base/channel.h"
#include "hl-datastore/file_layer.h"
#include "hl-datastore/sqlite.h"
#include "support/history.h"
#include "support/temp_dir.h"

namespace hl::sync {
namespace {

namespace fs = std::filesystem;
namespace sqlite = datastore::sqlite;
using namespace std::chrono_literals;
using test::error_of;
using test::must;
using testing::HasSubstr;

// Stands between SQLite and the system's file layer, and gives the test the pauses of a connection that
// waits for a lock. SQLite adds up the pauses that it asked for, not the time that passed: the test sees a
// wait begin, and thirty seconds of waiting can pass at once.
class Pauses {
public:
    using Take = std::function<void(std::chrono::microseconds)>;

    // For the connections that are opened while it lives, which must be closed before it goes. There is one
    // at a time.
    Pauses() : below_(own_file_layer()), layer_(*below_) {
        layer_.zName = "test-pauses";
        // The default may be a layer that keeps data of its own beside its methods, which a copy lacks.
        layer_.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                          int* out_flags) {
            sqlite3_vfs* const below = current->below_;
            return below->xOpen(below, name, file, flags, out_flags);
        };
        layer_.xSleep = [](sqlite3_vfs*, int microseconds) {
            current->take_(std::chrono::microseconds(microseconds));
            return microseconds;
        };
        current = this;
        sqlite3_vfs_register(&layer_, 1);
    }
    ~Pauses() {
        sqlite3_vfs_unregister(&layer_);
        current = nullptr;
    }
    Pauses(const Pauses&) = delete;
    Pauses& operator=(const Pauses&) = delete;

    // Before the connection that is to pause exists.
    void take_with(Take take) { take_ = std::move(take); }

private:
    // The store puts its own layer over the default when it first opens a database; over this one, it would
    // outlive it.
    static sqlite3_vfs* own_file_layer() {
        sqlite::use_own_file_layer();
        return sqlite3_vfs_find(nullptr);
    }

    static inline Pauses* current = nullptr;

    Take take_ = [](std::chrono::microseconds) {};
    sqlite3_vfs* below_;
    sqlite3_vfs layer_;  // the system's own, with its data, but with our pause
};

// A device's own staging database of an older version, which pushed what it had imported too; and a push
// that can hold the write lock.
class Pruning : public testing::Test {
protected:
    void SetUp() override {
        test::put_history(staging, {1});
        const auto store = datastore::DatastoreHandle::open(staging);
        must(store.create_bucket(
            {.id = "w-synced-from-x", .events = TryVec{std::vector<Event>(100, Event{})}}));
        store.close();
        found = must(inspect_staging_db(sync_dir, staging));
        ASSERT_EQ(found.re_exported.size(), 1U);
    }

    void hold_the_lock() {
        push.emplace(must(sqlite::Connection::open(staging, sqlite::Access::ReadWrite)));
        holding.emplace(must(sqlite::Transaction::begin(*push, sqlite::Transaction::Kind::Immediate)));
    }

    [[nodiscard]] std::int64_t events_left() const { return must(list_db_buckets(staging)).total_events; }

    test::TempDir temp;
    fs::path sync_dir = temp / "shared";
    fs::path staging = sync_dir / "laptop" / "sync.db";
    Pauses pauses;
    OwnStagingDb found;
    std::optional<sqlite::Connection> push;
    std::optional<sqlite::Transaction> holding;
};

TEST_F(Pruning, WaitsForAPushThatHoldsTheLock) {
    Channel<std::string> news;
    std::promise<void> released;
    pauses.take_with([&, first = true](std::chrono::microseconds) mutable {
        if (!std::exchange(first, false)) return;
        news.send("waiting");
        released.get_future().wait();
    });
    hold_the_lock();

    auto pruned = std::async(std::launch::async, [&] {
        auto outcome = prune_staging_db(sync_dir, found);
        news.send("done");
        return outcome;
    });
    EXPECT_EQ(news.receive(), "waiting");
    holding.reset();
    released.set_value();

    EXPECT_EQ(must(pruned.get()).events_deleted, 100);
    EXPECT_EQ(events_left(), 1);
}

TEST_F(Pruning, GivesUpAfterThirtySecondsAndDeletesNothing) {
    std::chrono::microseconds waited{};
    pauses.take_with([&](std::chrono::microseconds pause) { waited += pause; });
    hold_the_lock();

    EXPECT_THAT(error_of(prune_staging_db(sync_dir, found)), HasSubstr("database is locked"));
    EXPECT_EQ(waited, 30s);
    holding.reset();
    EXPECT_EQ(events_left(), 101);
    EXPECT_FALSE(must(inspect_staging_db(sync_dir, staging)).vacuum_pending);
}

}  // namespace
}  // namespace hl::sync
