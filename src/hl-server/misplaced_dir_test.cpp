/*
 * Checks which of two copies of a server folder is chosen, and what a migration leaves on the
 * disk. The TwoCopies fixture names a local target and a roaming copy under a fresh temporary
 * folder, and a test fills in what it needs of them. The MisplacedDir tests ask choose_module_dir
 * for the bare decision; the Migration tests mostly run migrate_misplaced_dir and then look at the
 * returned path, the folders, the recovery records and the log. Copiers passed in by a test
 * imitate a full disk or garbled bytes, or watch the locks while the copy is made.
 */
#include "hl-server/misplaced_dir.h"

#include <future>

#include "hl-platform/known_folders.h"
#include "hl-server/database_lock.h"
#include "hl-server/recovery_sources.h"
#include "support/history.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace hl::server {
namespace {

namespace fs = std::filesystem;
using test::entries_named;
using test::History;
using test::history_in;
using test::must;
using test::put_file;
using test::put_history;

// Whether another holds the lock named after the file's identity, which a server meets through any name of
// it.
bool identity_is_locked(const fs::path& database) {
    // The database has to exist already, since the lock's name is built from the device and file
    // numbers of the file itself and not from its path.
    const auto identity = *must(platform::file_identity(database));
    const fs::path lock_file = *platform::local_app_data_folder() / "horalog" / "locks" /
                               fmt::format("{}-{}.lock", identity.device, identity.file);
    // The open below creates the file but is not relied on for its folder, which may be missing
    // while no lock has been taken in this home.
    must(platform::create_folders(lock_file.parent_path()));
    auto file = must(platform::File::open(lock_file, platform::OpenMode::OpenOrCreate));
    return !must(file.try_lock());
}

// `dir` must stay the first member, because the two paths are built from it in the order of
// declaration. Neither folder is created here, so a test that puts nothing into one of them runs
// with that folder missing.
struct TwoCopies {
    test::TempDir dir;
    fs::path target = dir / "local" / "server";
    fs::path misplaced = dir / "roaming" / "server";
    test::LogCapture log;
};

// The newest start decides, and the count only breaks a tie: {4} beats {1, 2, 3} with fewer
// events, {1, 4} beats {4} by two events to one, and {1, 4} against {2, 4} is a full tie, which
// leaves the target in use. An empty history has no newest start, and an empty optional orders
// below every value, so even an event at -1 beats it.
TEST(MisplacedDir, WinsOnlyWithTheBetterHistory) {
    const std::tuple<History, History, bool> cases[] = {
        {{1, 2, 3}, {4}, true},  {{4}, {1, 2, 3}, false}, {{4}, {1, 4}, true},
        {{1, 4}, {2, 4}, false}, {{}, {-1}, true},        {{}, {}, false},
    };
    for (const auto& [local, roaming, expected] : cases) {
        const TwoCopies copies;
        put_history(copies.target / "sqlite.db", local);
        put_history(copies.misplaced / "sqlite.db", roaming);
        EXPECT_EQ(choose_module_dir(copies.target, copies.misplaced), expected)
            << testing::PrintToString(roaming);
    }
}

// Where the target is missing, an ordinary file is enough for the misplaced copy to win, but not
// one that lies only in a `.migrated-` subfolder. Where both hold files, the target stays unless
// the misplaced copy alone has a file named exactly sqlite.db; sqlite.DB does not count. The
// selected marker in the target, or a local-wins record, keeps the target even then.
TEST(MisplacedDir, IsJudgedByItsFilesWhenHistoriesCannotBeCompared) {
    const std::pair<std::vector<const char*>, bool> cases[] = {
        {{}, false},
        {{"roaming/server/config.toml"}, true},
        {{"roaming/server/x.migrated-1/config.toml"}, false},
        {{"roaming/server/config.toml", "local/server/config.toml"}, false},
        {{"roaming/server/sqlite.db", "local/server/config.toml"}, true},
        {{"roaming/server/sqlite.DB", "local/server/config.toml"}, false},
        {{"roaming/server/sqlite.db", "local/server/other.db"}, true},
        {{"roaming/server/sqlite.db", "local/server/other.db", "local/server/.windows-recovery-selected"},
         false},
        {{"roaming/server/sqlite.db", "local/server/other.db", "local/server.recovery-pending-local-wins"},
         false},
        {{"roaming/server/other.db", "local/server/sqlite.db"}, false},
    };
    for (const auto& [files, expected] : cases) {
        const TwoCopies copies;
        // The names are relative to the temporary folder, so
        // `local/server.recovery-pending-local-wins` lands beside the target and not inside it.
        for (const char* file : files) put_file(copies.dir / file);
        EXPECT_EQ(choose_module_dir(copies.target, copies.misplaced), expected)
            << testing::PrintToString(files);
    }
}

// An empty file, or one cut short, beside a log that holds writes is what a copy back onto a full disk
// leaves; even a read would have SQLite throw that log away. Beside no file at all, the log is refused where
// it lies, which a migration would set aside with its folder.
TEST(MisplacedDir, DoesNotTakeAnUnreadableHistoryForAnEmptyOne) {
    const test::TempDir made;
    put_history(made / "sqlite.db", {1, 2, 3});
    // Half of a real database still begins with a valid header, so the third case below looks like
    // SQLite at its start and proves broken only further on.
    const std::string whole = must(platform::read_file(made / "sqlite.db"));
    const struct {
        std::optional<std::string> database;
        const char* log;
    } cases[] = {{"encrypted, perhaps", nullptr},
                 {"", "writes of a killed server"},
                 {whole.substr(0, whole.size() / 2), "writes of a killed server"},
                 {std::nullopt, "writes of a killed server"}};
    for (const auto& [database, log] : cases) {
        const TwoCopies copies;
        must(platform::create_folders(copies.target));
        // No value leaves the file missing, while an empty string creates a file of no bytes. The
        // two cases expect different log output.
        if (database) put_file(copies.target / "sqlite.db", *database);
        if (log != nullptr) put_file(copies.target / "sqlite.db-wal", log);
        // One event would beat an empty history, so the expected false shows that the target was
        // not ranked as empty.
        put_history(copies.misplaced / "sqlite.db", {1});
        EXPECT_FALSE(choose_module_dir(copies.target, copies.misplaced)) << database.value_or("none");
        // The warning belongs to a database file that exists but cannot be read. With a log alone
        // there is nothing to compare, and the target is kept without this line.
        EXPECT_EQ(copies.log.count("WARN hl_server::dirs: Cannot compare sqlite.db in "), database ? 1U : 0U);
        if (log != nullptr) {
            EXPECT_EQ(must(platform::read_file(copies.target / "sqlite.db-wal")), log);
        }
    }
}

TEST(Migration, SwapsTheCopyInAndKeepsBothOriginals) {
    const TwoCopies copies;
    put_history(copies.target / "sqlite.db", {1});
    put_history(copies.misplaced / "sqlite.db", {2});
    // A file below the top level, and a large one, show that the copy descends into folders and
    // brings over the full length.
    put_file(copies.misplaced / "nested" / "large", std::string(200'000, 'x'));

    const ResolvedDir resolved = migrate_misplaced_dir(copies.target, copies.misplaced);

    EXPECT_EQ(resolved.path, copies.target);
    EXPECT_TRUE(resolved.database_migrated);
    EXPECT_EQ(history_in(copies.target / "sqlite.db"), History{2});
    EXPECT_EQ(fs::file_size(copies.target / "nested" / "large"), 200'000U);
    EXPECT_TRUE(fs::exists(copies.target / kSelectedMarkerName));
    // The roaming folder has been renamed to its backup name, which the record read below gives.
    EXPECT_FALSE(fs::exists(copies.misplaced));

    const auto records = must(list_recovery_records(copies.target));
    ASSERT_EQ(records.size(), 1U);
    const RecoverySources sources = must(read_recovery_sources(records.front()));
    EXPECT_EQ(sources.chosen_database, copies.target);
    // The record names the old place although the rename succeeded, so a value in roaming_original
    // does not prove that a folder is still there.
    EXPECT_EQ(sources.roaming_original, copies.misplaced);
    EXPECT_EQ(history_in(sources.local_backup / "sqlite.db"), History{1});
    EXPECT_EQ(history_in(sources.roaming_backup / "sqlite.db"), History{2});
}

// A running server holds the lock of its database (database_lock.h).
TEST(Migration, MovesNoDatabaseThatAServerHoldsAndHoldsThoseThatItMoves) {
    // The misplaced copy would win by 2 against 1, but a lock on either database is enough to stop
    // the move. Both histories then stay where they are, and the misplaced one is used in place.
    for (const char* held : {"local", "roaming"}) {
        const TwoCopies copies;
        put_history(copies.target / "sqlite.db", {1});
        put_history(copies.misplaced / "sqlite.db", {2});
        const fs::path database = copies.dir / held / "server" / "sqlite.db";
        const auto server = DatabaseLock::take(database);
        ASSERT_TRUE(server);

        EXPECT_EQ(migrate_misplaced_dir(copies.target, copies.misplaced).path, copies.misplaced) << held;
        EXPECT_EQ(copies.log.count(fmt::format("({} is in use by another Horalog server)", database)), 1U);
        EXPECT_EQ(history_in(copies.target / "sqlite.db"), History{1});
        EXPECT_EQ(history_in(copies.misplaced / "sqlite.db"), History{2});
        // The migration's own lock file remains after the attempt. It is the only sibling allowed
        // here: no half-made copy and no backup may be left.
        EXPECT_THAT(entries_named(copies.dir / "local", "server."),
                    testing::ElementsAre(copies.dir / "local" / "server.migration-lock"));
        EXPECT_THAT(entries_named(copies.dir / "roaming", "server."), testing::IsEmpty());
    }

    // No server may start on either while the copy is made, through whatever name it reaches them.
    const TwoCopies copies;
    put_history(copies.target / "sqlite.db", {1});
    put_history(copies.misplaced / "sqlite.db", {2});
    bool held_while_copied = true;
    // Standing in for the copier lets the test look at the locks in the middle of a migration. The
    // result is gathered with &&, so that a later call cannot cover up an earlier failure.
    const FileCopier observing = [&](const fs::path& from, const fs::path& to) {
        for (const fs::path& folder : {copies.target, copies.misplaced}) {
            // The request comes from the very process that migrates and must still be refused,
            // with Migration and not a server reported as the holder.
            const auto server = DatabaseLock::take(folder / "sqlite.db");
            held_while_copied = held_while_copied && !server && server.error().in_use() &&
                                server.error().holder == DatabaseHolder::Migration &&
                                identity_is_locked(folder / "sqlite.db");
        }
        return plain_file_copy(from, to);
    };
    EXPECT_EQ(migrate_misplaced_dir(copies.target, copies.misplaced, observing).path, copies.target);
    EXPECT_TRUE(held_while_copied);
    EXPECT_EQ(history_in(copies.target / "sqlite.db"), History{2});
}

// A target without entries holds nothing to keep, so no `server.pre-migration-` folder appears.
// Only config.toml moves here, which is why database_migrated is false although the migration
// succeeds.
TEST(Migration, ReplacesAnEmptyTargetWithoutSettingItAside) {
    const TwoCopies copies;
    must(platform::create_folders(copies.target));
    put_file(copies.misplaced / "config.toml", "port = 1");
    EXPECT_FALSE(migrate_misplaced_dir(copies.target, copies.misplaced).database_migrated);
    EXPECT_EQ(must(platform::read_file(copies.target / "config.toml")), "port = 1");
    EXPECT_THAT(entries_named(copies.dir / "local", "server.pre-migration-"), testing::IsEmpty());
}

TEST(Migration, ChangesNothingWhenTheCopyCannotBeTrusted) {
    const FileCopier full_disk = [](const fs::path&, const fs::path&) -> platform::IoResult<> {
        return fail(platform::IoError(std::errc::no_space_on_device, "disk full"));
    };
    const FileCopier garbling = [](const fs::path& from, const fs::path& to) {
        // Flipping one bit of the last byte keeps the length, so only a comparison of the contents
        // can notice it. back() needs a file that is not empty, which the one file copied here is.
        std::string bytes = must(platform::read_file(from));
        bytes.back() ^= 1;
        return platform::write_file(to, bytes);
    };
    // The first two cases fail in the copying. In the third the copy is faithful and the source
    // itself is damaged, so it takes the check of the database to reject it.
    const std::pair<FileCopier, const char*> cases[] = {
        {full_disk, "(disk full)"},
        {garbling, "sqlite.db changed or was not copied faithfully"},
        {plain_file_copy, "quick_check"},
    };
    // The length is given because a string made from the bare literal would end before its zero
    // byte.
    const std::string damaged = std::string("SQLite format 3\0", 16) + std::string(100'000, 'x');
    for (const auto& [copy, reason] : cases) {
        const TwoCopies copies;
        // A target with files but no sqlite.db loses to a copy that has one, so the migration is
        // attempted even though that database is damaged.
        put_file(copies.target / "config.toml");
        put_file(copies.misplaced / "sqlite.db", damaged);

        EXPECT_EQ(migrate_misplaced_dir(copies.target, copies.misplaced, copy).path, copies.misplaced);

        EXPECT_EQ(copies.log.count(reason), 1U) << reason;
        EXPECT_EQ(must(platform::read_file(copies.misplaced / "sqlite.db")), damaged);
        // The empty prefix lists everything, so this also shows that no selected marker was left
        // in the target.
        EXPECT_THAT(entries_named(copies.target, ""), testing::ElementsAre(copies.target / "config.toml"));
        EXPECT_THAT(entries_named(copies.dir / "local", "server."),
                    testing::ElementsAre(copies.dir / "local" / "server.migration-lock"));
    }
}

TEST(Migration, WaitsForAnotherAndDoesNotRepeatIt) {
    const TwoCopies copies;
    put_history(copies.misplaced / "sqlite.db", {1});
    // Declared outside the block on purpose: the destructor of a future from std::async waits for
    // its thread. If the assertion below returns early, the lock is released first and the thread
    // can finish, and `copies` outlives them both. Inside the block, after the lock, it would wait
    // for a thread that waits for the lock.
    std::future<ResolvedDir> second;
    {
        const auto lock = must(acquire_migration_lock(copies.target));
        second = std::async(std::launch::async,
                            [&] { return migrate_misplaced_dir(copies.target, copies.misplaced); });
        ASSERT_TRUE(copies.log.wait_for("Waiting for another process to finish migrating"));
        // Called directly because the lock is already held here; migrate_misplaced_dir would wait
        // for it, as the second thread does.
        must(migrate_folder(copies.target, copies.misplaced, plain_file_copy));
    }
    EXPECT_EQ(second.get().path, copies.target);
    EXPECT_EQ(copies.log.count("(already migrated by another process)"), 1U);
}

// Nothing is moved when the target wins by 2 against 1, so in the record both local entries name
// the target and both roaming entries the misplaced copy.
TEST(Migration, RecordsARoamingHistoryThatLost) {
    const TwoCopies copies;
    put_history(copies.target / "sqlite.db", {2});
    put_history(copies.misplaced / "sqlite.db", {1});

    EXPECT_EQ(migrate_misplaced_dir(copies.target, copies.misplaced).path, copies.target);

    // Goes through the JSON writer so that characters it escapes, such as backslashes, match the
    // file.
    const auto text_of = [](const fs::path& path) { return json::to_text(platform::path_bytes(path)); };
    EXPECT_EQ(
        must(platform::read_file(copies.dir / "local" / "server.recovery-pending-local-wins")),
        fmt::format("{{\n  \"chosen_database\": {0},\n  \"local_backup\": {0},\n  \"roaming_backup\": {1},\n"
                    "  \"roaming_original\": {1}\n}}",
                    text_of(copies.target), text_of(copies.misplaced)));
    EXPECT_EQ(copies.log.count("holds a database (data recorded while running v0.14.0), likely from"), 1U);
}

// The plain name is tried first and numbering starts at 2, so with `a.x-1` and `a.x-1-2` taken the
// result is `a.x-1-3`.
TEST(Migration, NumbersSiblingsWhoseNameIsTaken) {
    const test::TempDir dir;
    put_file(dir / "a.x-1");
    put_file(dir / "a.x-1-2");
    EXPECT_EQ(unique_sibling_path(dir / "a", ".x-", "1"), dir / "a.x-1-3");
}

}  // namespace
}  // namespace hl::server
