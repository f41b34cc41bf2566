#include "hl-desktop/shell/autostart/autostart_setting.h"

#include "hl-platform/file_system.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::desktop {
namespace {

using test::must;

const std::string kTop = "port = 5601 # mine\ndiscovery_paths = []\n";

std::string after_switching_off(const std::string& text) {
    const test::TempDir folder;
    must(platform::write_file(folder / "config.toml", text));
    must(write_autostart_enabled(folder / "config.toml", default_user_config(), false));
    return must(platform::read_file(folder / "config.toml"));
}

TEST(AutostartSetting, ChangesOneLineWhereItCan) {
    struct Case {
        std::string before, line, changed, after;
    };
    const Case cases[] = {
        {"[other]\nenabled = true\n [autostart] # c\r\nminimized = true\r\n", "\tenabled=true # why",
         "\tenabled = false", "\r\nmodules = []\r\n"},
        {"autostart.minimized = true\nautostart.modules = []\n", "autostart . enabled = true",
         "autostart.enabled = false", ""},
    };
    for (const auto& [before, line, changed, after] : cases) {
        EXPECT_EQ(after_switching_off(kTop + before + line + after), kTop + before + changed + after);
    }
}

TEST(AutostartSetting, RewritesTheFileWhereNoLineWillDo) {
    for (const char* rest :
         {"autostart = { enabled = true, minimized = true, modules = [] }\n",
          "[autostart]\nnote = '''\nenabled = 1\n'''\nenabled = true\nminimized = true\nmodules = []\n",
          "[autostart]\nnote = '''\nenabled = 1'''\nenabled = true\nminimized = true\nmodules = []\n"}) {
        UserConfig expected = must(parse_user_config(kTop + rest));
        expected.autostart.enabled = false;
        EXPECT_EQ(after_switching_off(kTop + rest), user_config_text(expected));
    }
}

TEST(AutostartSetting, BringsBackAMissingFileButSparesAMalformedOne) {
    const test::TempDir folder;
    const auto path = folder / "gone" / "config.toml";
    must(write_autostart_enabled(path, {.port = 7}, false));
    EXPECT_EQ(must(platform::read_file(path)),
              user_config_text({.port = 7, .autostart = {.enabled = false}}));

    const std::string malformed = "[autostart]\nenabled = true\noops";
    must(platform::write_file(path, malformed));
    EXPECT_FALSE(write_autostart_enabled(path, {}, false));
    EXPECT_EQ(must(platform::read_file(path)), malformed);
}

}  // namespace
}  // namespace hl::desktop
