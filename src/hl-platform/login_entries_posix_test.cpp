#include "hl-platform/file_system.h"
#include "hl-platform/login_entries.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::platform {
namespace {

using test::must;

TEST(LoginEntries, FollowTheDesktopsSwitchAndKeepItsOtherSettings) {
    const test::TempHome home;
    const test::ScopedEnvironment here(home.environment());
    const auto file = home.roaming_app_data() / "autostart" / "app.desktop";
    must(create_folders(file.parent_path()));
    must(write_file(file,
                    "[Desktop Entry]\nExec=old\nHidden=true\nX-Delay=5\n[Desktop Action a]\nExec=other\n"));

    LoginEntries entries;
    EXPECT_FALSE(must(entries.is_enabled("app")));
    EXPECT_EQ(must(entries.command("app")), "old");

    must(entries.enable("app", R"("/a b/$5%/app" -x)"));
    EXPECT_EQ(must(read_file(file)),
              "[Desktop Entry]\nExec=\"/a b/\\\\$5%%/app\" -x\nX-Delay=5\n[Desktop Action a]\nExec=other\n");
}

}  // namespace
}  // namespace hl::platform
