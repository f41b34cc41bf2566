#include "hl-desktop/shell/autostart/autostart_setting.h"

#include "hl-base/text.h"
#include "hl-platform/file_system.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::desktop {
namespace {

using test::must;

const std::string kTop = "# Zoë's\nport = 5601 # mine\ndiscovery_paths = []\nmystery = \"keep me\"\n";

// `@` marks the value of the setting.
TEST(AutostartSetting, ChangesOnlyTheValueInEveryFormOfTheFile) {
    const char* const cases[] = {
        "[other]\nenabled = true\n [autostart] # c\r\nminimized = true\r\n\tenabled=@ # why\r\nmodules = "
        "[]\r\n",
        "[ autostart ]\nenabled = @\nminimized = true\nmodules = []\n\n[unknown_table]\nenabled = true\n",
        "[autostart]\n\"enabled\" = @ # quoted\nminimized = true\nmodules = []\n",
        "autostart.minimized = true\nautostart.modules = []\nautostart . enabled = @\n",
        "autostart = { minimized = true, enabled = @, modules = [] } # inline\n",
        "[autostart]\nnote = '''\nenabled = true\n'''\nenabled = @\nminimized = true\nmodules = []\n",
        "[autostart.x]\ny = 1\n\n[autostart]\nminimized = true\nenabled = @\n[[autostart.modules]]\nname = "
        "'a'\n",
    };
    const test::TempDir folder;
    const auto path = folder / "config.toml";
    for (const std::string text : cases) {
        const std::string on = kTop + replace_all(text, "@", "true");
        const std::string off = kTop + replace_all(text, "@", "false");
        must(platform::write_file(path, on));
        must(write_autostart_enabled(path, default_user_config(), false));
        EXPECT_EQ(must(platform::read_file(path)), off);
        must(write_autostart_enabled(path, default_user_config(), true));
        EXPECT_EQ(must(platform::read_file(path)), on);
    }
}

TEST(AutostartSetting, LeavesAFileThatDoesNotReadAsItIs) {
    const test::TempDir folder;
    const auto path = folder / "config.toml";
    for (const char* malformed :
         {"enabled = ture    # a slip of the keys", "enabled = \"yes\"", "enabled = true\noops"}) {
        const std::string text = kTop + "[autostart]\n" + malformed + "\nminimized = true\nmodules = []\n";
        must(platform::write_file(path, text));
        for (const bool enabled : {false, true}) {
            EXPECT_THAT(
                test::error_of(write_autostart_enabled(path, default_user_config(), enabled)),
                testing::StartsWith(fmt::format(
                    "Config file {} is malformed and cannot be updated safely: TOML parse error", path)));
            EXPECT_EQ(must(platform::read_file(path)), text);
        }
    }
}

TEST(AutostartSetting, BringsBackAMissingFile) {
    const test::TempDir folder;
    const auto path = folder / "gone" / "config.toml";
    must(write_autostart_enabled(path, {.port = 7}, false));
    EXPECT_EQ(must(platform::read_file(path)),
              user_config_text({.port = 7, .autostart = {.enabled = false}}));
}

}  // namespace
}  // namespace hl::desktop
