#include "hl-server/database_lock.h"

#include "hl-platform/file_system.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;
using test::must;
using testing::HasSubstr;

std::string in_use_text(const fs::path& folder) {
    auto locked = lock_databases_in(folder);
    return locked ? "" : locked.error().text();
}

// The one refused says who holds the database: a server, or a migration that is about to move it.
TEST(DatabaseLock, WhoeverIsRefusedIsToldWhoHoldsIt) {
    const test::TempDir dir;
    const fs::path database = dir / "sqlite.db";
    must(platform::write_file(database, ""));
    {
        const auto server = must(DatabaseLock::take(database));
        const auto second = DatabaseLock::take(database);
        ASSERT_FALSE(second);
        EXPECT_TRUE(second.error().in_use());
        EXPECT_EQ(second.error().holder, DatabaseHolder::Server);
        EXPECT_EQ(in_use_text(dir.path()), fmt::format("{} is in use by another Horalog server", database));
    }
    {
        const auto migration = must(lock_databases_in(dir.path()));
        ASSERT_EQ(migration.names.size(), 1U);
        ASSERT_EQ(migration.identities.size(), 1U);
        const auto server = DatabaseLock::take(database);
        ASSERT_FALSE(server);
        EXPECT_TRUE(server.error().in_use());
        EXPECT_EQ(server.error().holder, DatabaseHolder::Migration);
        EXPECT_EQ(in_use_text(dir.path()), fmt::format("{} is in use by another folder migration", database));
    }
    // What a migration wrote stays in the file, and a server writes over it.
    const auto server = must(DatabaseLock::take(database));
    EXPECT_EQ(DatabaseLock::take(database).error().holder, DatabaseHolder::Server);
}

// A server of the other name would replay a write-ahead log that this one never saw over its pages.
TEST(DatabaseLock, RefusesADatabaseThatASecondHardLinkReaches) {
    const test::TempDir dir;
    must(platform::create_folders(dir / "a"));
    must(platform::create_folders(dir / "b"));
    const fs::path database = dir / "a" / "sqlite.db";
    must(platform::write_file(database, ""));
    fs::create_hard_link(database, dir / "b" / "sqlite.db");

    for (const fs::path& name : {database, dir / "b" / "sqlite.db"}) {
        const auto refused = DatabaseLock::take(name);
        ASSERT_FALSE(refused);
        ASSERT_FALSE(refused.error().in_use());
        EXPECT_THAT(*refused.error().reason, HasSubstr("it has 2 hard links"));
        EXPECT_THAT(in_use_text(name.parent_path()),
                    HasSubstr(fmt::format("{} cannot be moved: it has 2 hard links", name)));
    }

    // A file that the older database's import creates later is checked before the datastore opens it.
    const fs::path later = dir / "later" / "sqlite.db";
    must(platform::create_folders(later.parent_path()));
    auto lock = must(DatabaseLock::take(later));
    must(lock.lock_file_identity());
    fs::create_hard_link(database, later);
    EXPECT_THAT(*lock.lock_file_identity().error().reason, HasSubstr("it has 3 hard links"));

    fs::remove(dir / "b" / "sqlite.db");
    fs::remove(later);
    must(DatabaseLock::take(database));
}

// The events of a killed server wait in the log beside its name, so the name to remove is never that one.
TEST(DatabaseLock, TheHardLinkRefusalKeepsTheNameWhoseLogHoldsEvents) {
    const test::TempDir dir;
    must(platform::create_folders(dir / "a"));
    must(platform::create_folders(dir / "b"));
    const fs::path with_log = dir / "a" / "sqlite.db";
    const fs::path other = dir / "b" / "sqlite.db";
    must(platform::write_file(with_log, ""));
    fs::create_hard_link(with_log, other);
    must(platform::write_file(dir / "b" / "sqlite.db-wal", ""));  // an empty log holds nothing
    must(platform::write_file(dir / "a" / "sqlite.db-wal", "events"));

    const std::string look_first =
        "remove the other names, or make them symbolic links to this one, but first make sure that none of "
        "them has a file <name>-wal beside it that is not empty: such a file holds events that are not yet "
        "in the database, so keep that name and remove this one instead";
    const std::pair<fs::path, std::string> cases[] = {
        {with_log, fmt::format("keep this name: {} beside it holds events that are not yet in the database; "
                               "remove the other names, or make them symbolic links to this one",
                               dir / "a" / "sqlite.db-wal")},
        {other, look_first},
    };
    for (const auto& [name, advice] : cases) {
        const auto refused = DatabaseLock::take(name);
        ASSERT_FALSE(refused);
        EXPECT_EQ(*refused.error().reason,
                  "it has 2 hard links, and a server on another name would keep a write-ahead log of its own "
                  "and corrupt the database; " +
                      advice);
    }
}

// Both checks are made at the start, and the lock file beside the database stays where it was, so a name that
// the file takes under a running server would pass them; the lock of the file's identity goes with the file.
TEST(DatabaseLock, ASecondServerMeetsTheFirstThroughANameThatTheFileTookLater) {
    enum class Move { Rename, LinkThenRemove, RenameOfAFileCreatedLater };
    for (const Move move : {Move::Rename, Move::LinkThenRemove, Move::RenameOfAFileCreatedLater}) {
        SCOPED_TRACE(static_cast<int>(move));
        const test::TempDir dir;
        must(platform::create_folders(dir / "a"));
        must(platform::create_folders(dir / "b"));
        const fs::path first = dir / "a" / "sqlite.db";
        const fs::path second = dir / "b" / "sqlite.db";
        if (move != Move::RenameOfAFileCreatedLater) must(platform::write_file(first, ""));
        auto server = must(DatabaseLock::take(first));
        if (move == Move::RenameOfAFileCreatedLater) {
            must(platform::write_file(first, ""));
            must(server.lock_file_identity());
        }
        if (move == Move::LinkThenRemove) {
            fs::create_hard_link(first, second);
            must(platform::remove_file(first));
        } else {
            must(platform::rename_path(first, second));
        }

        const auto refused = DatabaseLock::take(second);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().in_use());
        EXPECT_EQ(refused.error().holder, DatabaseHolder::Server);
        EXPECT_EQ(in_use_text(dir / "b"), fmt::format("{} is in use by another Horalog server", second));
    }
}

TEST(DatabaseLock, ALockFileThatCannotBeMadeIsAReasonNotAHolder) {
    const test::TempDir dir;
    must(platform::create_folders(dir / "sqlite.db.lock"));
    const auto refused = DatabaseLock::take(dir / "sqlite.db");
    ASSERT_FALSE(refused);
    ASSERT_FALSE(refused.error().in_use());
    EXPECT_THAT(*refused.error().reason,
                HasSubstr(fmt::format("its lock file {} cannot be made: ", dir / "sqlite.db.lock")));
}

}  // namespace
}  // namespace hl::server
