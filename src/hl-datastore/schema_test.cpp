/*
 * Builds real database files at chosen versions and checks what opening them does to their layout,
 * version and events. write_version makes a file from its own copies of the upgrade statements,
 * and layout_of reduces the result to one string to compare with kNewestLayout. The Schema tests
 * cover migration, its refusal and its rollback; the ReadOnly tests cover opening without a change
 * to the file or its folder.
 */
#include "hl-datastore/schema.h"

#include <array>

#include "hl-datastore/fixture_test.h"
#include "hl-datastore/read_only.h"

namespace hl::datastore {
namespace {

// Runs the first `version` steps and then stores the number. Beyond the list just the number
// grows: 7 runs all six steps and is stamped 7. The event that the tests look for comes with the
// first step.
void write_version(const DatabaseFile& file, std::size_t version) {
    const std::array upgrades{
        kVersion1File,
        "ALTER TABLE buckets ADD COLUMN data TEXT DEFAULT '{}'",
        "ALTER TABLE buckets RENAME data TO data_deprecated; ALTER TABLE buckets ADD data TEXT NOT NULL "
        "DEFAULT '{}'",
        "CREATE TABLE key_value (key TEXT PRIMARY KEY, value TEXT, last_modified NUMBER NOT NULL)",
        "DROP INDEX events_bucketrow_index; DROP INDEX events_starttime_index; DROP INDEX "
        "events_endtime_index;"
        "CREATE INDEX events_bucketrow_starttime_endtime_index ON events(bucketrow, starttime DESC, endtime)",
        "CREATE INDEX events_bucketrow_endtime_starttime_index ON events(bucketrow, endtime, starttime DESC)",
    };
    for (std::size_t i = 0; i < std::min(version, upgrades.size()); ++i) file.execute(upgrades[i]);
    file.execute(fmt::format("PRAGMA user_version = {}", version));
}

// Compares names, not definitions. SQLite's own tables and automatic indexes are left out by their
// prefix, and the sorting makes the order of creation irrelevant.
std::string layout_of(const DatabaseFile& file) {
    return file.text(
        "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite%' "
        "UNION SELECT 'buckets.' || name FROM pragma_table_info('buckets') WHERE name LIKE 'data%' ORDER BY "
        "1)");
}

// In byte order, where `_` sorts before `s`. `data_deprecated` belongs to new files too, since
// they pass through versions 2 and 3 like old ones.
constexpr std::string_view kNewestLayout =
    "bucket_id_index buckets buckets.data buckets.data_deprecated events "
    "events_bucketrow_endtime_starttime_index "
    "events_bucketrow_starttime_endtime_index key_value";

// Calls migrate_schema without the rest of the datastore, and closes the connection on return, so
// that the test can alter the file between two attempts.
DatastoreResponse<> migrate(const DatabaseFile& file, Migration migration) {
    auto connection = must(sqlite::Connection::open(file.path(), sqlite::Access::Create));
    HL_TRY(migrate_schema(connection, migration));
    return {};
}

TEST(Schema, ANewFileGetsTheNewestLayout) {
    const DatabaseFile file;
    file.create({});
    EXPECT_EQ(layout_of(file), kNewestLayout);
    EXPECT_EQ(file.number("PRAGMA user_version"), 6);
    EXPECT_EQ(file.text("PRAGMA journal_mode"), "wal");
}

TEST(Schema, EveryVersionIsUpgradedWithItsHistoryEvenFromADump) {
    for (std::size_t version = 1; version <= 6; ++version) {
        for (const bool is_dump : {false, true}) {
            SCOPED_TRACE(fmt::format("version {}, dump {}", version, is_dump));
            const test::LogCapture log;
            const DatabaseFile file;
            write_version(file, version);
            // Imitates a dump: the tables stay and the number is lost, so it must be inferred.
            if (is_dump) file.execute("PRAGMA user_version = 0");

            // Opening is what migrates the file, so it has to precede the checks of the layout and
            // the version.
            EXPECT_EQ(events_in(file.open(), "old"), "#1 1..2 a");
            EXPECT_EQ(layout_of(file), kNewestLayout);
            EXPECT_EQ(file.number("PRAGMA user_version"), 6);
            EXPECT_EQ(log.count(fmt::format("(restored from a dump?), treating it as v{}", version)),
                      is_dump);
            // Versions 2 to 5 announce themselves, 1 and 6 do not: a file at 1 logs four lines,
            // one at 4 a single line. The condition keeps the unsigned 5 - 6 from wrapping round.
            EXPECT_EQ(log.count("Upgrading database to v"), version < 5 ? 5 - version : 0);
        }
    }
}

TEST(Schema, ANewerVersionOpensUnchanged) {
    const DatabaseFile file;
    write_version(file, 7);
    EXPECT_EQ(events_in(file.open(), "old"), "#1 1..2 a");
    EXPECT_EQ(file.number("PRAGMA user_version"), 7);
}

TEST(Schema, AnUpgradeThatStopsHalfwayLeavesAFileThatCanTryAgain) {
    const DatabaseFile file;
    write_version(file, 2);
    // With SQLite's most columns the rename works and the addition after it does not.
    std::string columns;
    // The numbers 7 to 1999 make 1993 fillers, which with the seven named columns come to 2000,
    // SQLite's default limit.
    for (int i = 7; i < 2000; ++i) columns += fmt::format(", filler{}", i);
    file.execute(
        fmt::format("ALTER TABLE buckets RENAME TO narrow; "
                    "CREATE TABLE buckets (id, name, type, client, hostname, created, data {})",
                    columns));
    EXPECT_THAT(error_of(migrate(file, Migration::Allowed)).text,
                StartsWith("Failed to upgrade database when adding new data field to buckets: "));
    // The rename had already run in the same transaction as the failed addition, and must be
    // undone with it.
    EXPECT_EQ(file.number("PRAGMA user_version"), 2);

    // Leaves 1999 columns and so room for one more. Had the earlier rename stayed, this attempt
    // would fail for want of a column `data` to rename.
    file.execute("ALTER TABLE buckets DROP COLUMN filler7");
    must(migrate(file, Migration::Allowed));
    EXPECT_EQ(file.number("PRAGMA user_version"), 6);
}

TEST(Schema, WithoutMigrationAnUnfitVersionIsRefused) {
    const DatabaseFile file;
    write_version(file, 3);
    EXPECT_EQ(failure_of(migrate(file, Migration::NotAllowed)),
              R"(OldDbVersion("Tried to open an database with an incompatible database version!\n)"
              R"(                Database has version 3 while the supported versions are 4..=6"))");
    file.execute("PRAGMA user_version = -1");
    EXPECT_EQ(error_of(migrate(file, Migration::NotAllowed)).kind, DatastoreError::Kind::Uninitialized);
}

TEST(ReadOnly, ServesVersionsFourToSixAndLeavesThemAsTheyAre) {
    // Takes in one version beyond each end of the readable range.
    for (std::size_t version = 3; version <= 7; ++version) {
        const DatabaseFile file;
        write_version(file, version);
        // An ordinary opening of a file in this mode can leave a log and its index beside it,
        // which the check of the folder would notice.
        file.execute("PRAGMA journal_mode = WAL");
        // The version must then be inferred, and still not be written, as the comparison of the
        // bytes shows.
        if (version == 6) file.execute("PRAGMA user_version = 0");
        const std::string before = must(platform::read_file(file.path()));

        const auto peer = open_readonly_checked(file.path());
        if (version == 3 || version == 7) {
            // Not the wording of check_readable, which has "an database" and a line break.
            EXPECT_EQ(failure_of(peer),
                      fmt::format(
                          R"(OldDbVersion("Tried to open a database with an incompatible database version! )"
                          R"(Database has version {} while the supported versions are 4..=6"))",
                          version));
            continue;
        }
        // The selection cuts the event from 1..2 to 2..2, while the page below gives it as stored.
        EXPECT_EQ(notation(must(must(peer).get_events("old", {second(2), second(3)}))), "#1 2..2 a");
        EXPECT_EQ(notation(must(peer->get_events_page("old", {.size = 1})).events), "#1 1..2 a");
        EXPECT_FALSE(peer->insert_events("old", events_from("5..6")));
        EXPECT_THAT(must(platform::list_folder(file.path().parent_path())), ElementsAre(file.path()));
        EXPECT_EQ(must(platform::read_file(file.path())), before);
    }
}

TEST(ReadOnly, TellsAFileThatCannotBeRead) {
    const DatabaseFile file;
    EXPECT_THAT(failure_of(open_readonly_checked(file.path())),
                StartsWith("InternalError(\"read-only open failed for "));
    // SQLite reads the header at the first query rather than on opening, so this content gets past
    // the open and fails one step later.
    must(platform::write_file(file.path(), std::string(1000, 'x')));
    EXPECT_THAT(failure_of(open_readonly_checked(file.path())),
                StartsWith("InternalError(\"user_version read failed for "));
}

TEST(ReadOnly, NoPathCanChangeTheParametersOfItsUri) {
    // Unescaped, `#` would begin a fragment, `?` the parameters and `%` an escape. Drive and
    // server paths get forward slashes after an empty host; a relative path keeps its backslash.
    const std::pair<const char*, const char*> cases[] = {
        {R"(C:\data\a#1.db)", "file:///C:/data/a%231.db"},
        {R"(\\server\share\a.db)", "file:////server/share/a.db"},
        {R"(data\100%?.db)", R"(file:data\100%25%3F.db)"},
        {"a", "file:a"},
    };
    for (const auto& [path, uri] : cases)
        EXPECT_EQ(read_only_uri(path), std::string(uri) + "?mode=ro&immutable=1");
}

}  // namespace
}  // namespace hl::datastore
