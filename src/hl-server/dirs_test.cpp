/*
 * Builds small folder trees and asks uses_legacy_testing_names about them through the form that
 * takes roots, so the application data of the machine plays no part.
 */
#include "hl-server/dirs.h"

#include "hl-server/recovery_sources.h"
#include "support/history.h"
#include "support/temp_dir.h"

namespace hl::server {
namespace {

TEST(TestingLayout, IsTheOlderOneWhileOnlyTheDefaultFolderHoldsTestingFiles) {
    const std::pair<std::vector<const char*>, bool> cases[] = {
        {{"local/horalog/hl-server/sqlite.db"}, false},
        {{"local/horalog/hl-server/sqlite-testing.db"}, true},
        {{"roaming/horalog/CONFIG-TESTING.TOML"}, true},
        {{"local/horalog/config-testing.toml/a-folder-of-that-name"}, false},
        {{"local/horalog/hl-server/deeper/sqlite-testing.db"}, false},
        {{"local/horalog/hl-server/sqlite-testing.db", "roaming/horalog-testing/anything"}, false},
    };
    for (const auto& [files, expected] : cases) {
        const test::TempDir dir;
        for (const char* file : files) test::put_file(dir / file);
        const std::vector roots{dir / "local", dir / "roaming"};
        EXPECT_EQ(uses_legacy_testing_names("testing", roots), expected) << files.back();
        // The same tree must give false for another profile, whatever testing files it holds.
        EXPECT_FALSE(uses_legacy_testing_names("work", roots));
    }
}

TEST(TestingLayout, SurvivesAMigrationThatSetItsFilesAside) {
    const test::TempDir dir;
    const auto folder = dir / "horalog" / "hl-server";
    test::put_file(folder / "sqlite.db");
    test::put_file(dir / "aside" / "sqlite-testing.db");
    // The record names the folder as the chosen one and "aside" as the backup of its earlier
    // content, which is where had_testing_files looks. "gone" is never created, and the answer
    // does not depend on it.
    test::must(write_recovery_sources(local_wins_record_path(folder), {folder, dir / "aside", dir / "gone"}));
    EXPECT_TRUE(uses_legacy_testing_names("testing", std::vector{dir.path()}));
}

}  // namespace
}  // namespace hl::server
