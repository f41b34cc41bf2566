/*
 * Checks the verdicts on missing, foreign, sound and damaged files, first through the direct call
 * and then through the background thread, whose outcome is read from the captured log. Damage is
 * done to a file filled with 500 bulky events, after it has first passed as sound.
 */
#include "hl-datastore/integrity.h"

#include "hl-datastore/fixture_test.h"

namespace hl::datastore {
namespace {

using namespace std::literals;

TEST(CheckDatabaseFile, TellsSoundFromDamagedFromNoDatabase) {
    const DatabaseFile file;
    EXPECT_EQ(check_database_file(file.path()), false);
    for (const char* content : {"", "SQLite format 3", "a text of more than sixteen bytes"}) {
        must(platform::write_file(file.sibling("other"), content));
        EXPECT_EQ(check_database_file(file.sibling("other")), false) << content;
    }
    // The `sv` literal keeps the NUL, so these 16 bytes pass the header test that the 15 above
    // fail, and the error comes from SQLite.
    must(platform::write_file(file.sibling("other"), "SQLite format 3\0"sv));
    EXPECT_THAT(error_of(check_database_file(file.sibling("other"))), StartsWith("quick_check failed on "));

    file.create({bucket_with("b", bulky_events(500))});
    EXPECT_EQ(check_database_file(file.path()), true);
    file.damage_events();
    EXPECT_THAT(error_of(check_database_file(file.path())),
                StartsWith(fmt::format("quick_check on {} reported: ", file.path())));
}

TEST(BackgroundCheck, ReportsDamageWhileTheStoreGoesOnServing) {
    const DatabaseFile file;
    file.create({bucket_with("b", bulky_events(500))});
    {
        // This scope closes the store before the file is damaged, and the second capture starts
        // without the lines of the first.
        const test::LogCapture log;
        const auto store = file.open();
        ASSERT_TRUE(
            log.wait_for("INFO hl_datastore::worker: Database integrity check (quick_check) passed in "));
    }
    file.damage_events();

    const test::LogCapture log;
    const auto store = file.open();
    EXPECT_TRUE(log.wait_for(
        fmt::format("ERROR hl_datastore::worker: Database integrity check FAILED for {}: ", file.path())));
    EXPECT_EQ(must(store.get_events("b", {.limit = 1})).size(), 1);
}

TEST(BackgroundCheck, AFileThatCannotBeOpenedIsNotCalledDamaged) {
    const test::LogCapture log;
    const DatabaseFile file;
    // Joined explicitly, because the destructor would request a stop first and could silence the
    // warning.
    start_background_check(file.path()).join();
    EXPECT_THAT(
        log.lines(),
        ElementsAre(StartsWith("WARN hl_datastore::worker: Could not run database integrity check on ")));
}

}  // namespace
}  // namespace hl::datastore
