#include "hl-base/scope_exit.h"
#include "hl-desktop/manager/discovery_test.h"

namespace hl::desktop {
namespace {

namespace fs = std::filesystem;

TEST_F(Discovery, IgnoresLinksAndKeepsTheWholeFileName) {
    fs::create_symlink(install("hl-script.SH"), root / "hl-link");
    fs::create_directory_symlink(install("elsewhere/hl-behind").parent_path(), root / "hl-folder");
    EXPECT_THAT(discovered_names(), testing::ElementsAre("hl-script.sh"));
}

TEST_F(Discovery, DoesNotLookForAWindowsFolderBelowTheWorkingFolder) {
    install("C:/Users/hl-planted");
    install("relative/hl-wanted");
    const ScopeExit go_back([earlier = fs::current_path()] { fs::current_path(earlier); });
    fs::current_path(root.path());
    options.config.discovery_paths = {"C:/Users", "relative"};
    EXPECT_THAT(discovered_names(), testing::ElementsAre("hl-wanted"));
}

}  // namespace
}  // namespace hl::desktop
