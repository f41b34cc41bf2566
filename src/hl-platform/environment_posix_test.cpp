#include "hl-platform/environment.h"

#include "hl-platform/file_system.h"
#include "hl-platform/known_folders.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::platform {
namespace {

using test::ScopedEnvironment;

TEST(SearchPath, SkipsTheEmptyEntriesThatAShellTakesForTheWorkingFolder) {
    const ScopedEnvironment here(EnvironmentChanges{{"PATH", ":/a b::/c;d:"}});
    EXPECT_THAT(search_path(), testing::ElementsAre("/a b", "/c;d"));
}

TEST(KnownFolders, TakeOnlyAbsoluteXdgVariables) {
    const ScopedEnvironment here(
        {{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "config"}});
    EXPECT_EQ(profile_folder(), "/home/ann");
    EXPECT_EQ(local_app_data_folder(), "/data");
    EXPECT_EQ(roaming_app_data_folder(), "/home/ann/.config");
}

TEST(KnownFolders, ReadTheDownloadFolderFromTheUserDirs) {
    const test::TempHome home;
    const ScopedEnvironment here(home.environment());
    const std::pair<const char*, std::filesystem::path> cases[] = {
        {"# XDG_DOWNLOAD_DIR=\"/old\"\nXDG_DOWNLOAD_DIR=\"$HOME/Hämtningar\"\n", home.path() / "Hämtningar"},
        {"XDG_DOWNLOAD_DIR=\"/srv/in\"", "/srv/in"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"", home.path() / "Downloads"},
        {"", home.path() / "Downloads"},
    };
    for (const auto& [settings, folder] : cases) {
        test::must(write_file(home.roaming_app_data() / "user-dirs.dirs", settings));
        EXPECT_EQ(downloads_folder(), folder) << settings;
    }
}

}  // namespace
}  // namespace hl::platform
