#include "hl-desktop/user_config.h"

#include "hl-platform/process.h"
#include "support/history.h"
#include "support/log_capture.h"
#include "support/program.h"

namespace hl::desktop {
namespace {

using test::must;

TEST(UserConfigFile, IsCreatedWithTheDefaultsOnTheFirstRunOnly) {
    const test::TempDir dir;
    const test::ScopedEnvironment user(test::EnvironmentChanges{{"USERNAME", "user"}});
    const auto path = dir / "new" / "config.toml";

    const LoadedConfig first = must(load_or_create_config(path));
    EXPECT_TRUE(first.first_run);
    EXPECT_EQ(must(platform::read_file(path)), R"(port = 5600
discovery_paths = [
  "C:/Users/user/hl-modules",
  "C:/Users/user/AppData/Local/Programs/Horalog-Desktop",
  "C:/Users/user/AppData/Local/Programs/Horalog",
]

[autostart]
enabled = true
minimized = true
modules = [
  "hl-watcher-afk",
  "hl-watcher-window"
]

[updates]
auto_download = true
)");
    const LoadedConfig second = must(load_or_create_config(path));
    EXPECT_FALSE(second.first_run || second.malformed);
    EXPECT_EQ(second.config, first.config);
}

// Of several first starts at once, one may find its write refused because another has just put its file in
// place: that one is read, and the first run is the other's.
TEST(UserConfigFile, AFirstStartWhoseWriteIsRefusedReadsTheFileThatAnotherOneWrote) {
    const test::TempDir dir;
    const auto path = dir / "config.toml";
    must(platform::create_folders(dir / fmt::format(".config.toml.tmp-{}", platform::process_id())));
    EXPECT_FALSE(create_first_config(path));

    must(platform::write_file(path, user_config_text(UserConfig{.port = 5700})));
    const LoadedConfig loaded = must(create_first_config(path));
    EXPECT_EQ(loaded.config.port, 5700);
    EXPECT_FALSE(loaded.first_run || loaded.malformed);

    // Wine refuses to replace a file that another start is reading.
    must(platform::remove_tree(dir / fmt::format(".config.toml.tmp-{}", platform::process_id())));
    const auto reader = must(platform::File::open(path, platform::OpenMode::Read));
    const LoadedConfig read_or_replaced = must(create_first_config(path));
    EXPECT_EQ(read_or_replaced.config, must(load_or_create_config(path)).config);
}

TEST(UserConfigFile, IsReadInAnyFormAndWrittenInOne) {
    const UserConfig config = must(parse_user_config(R"(port = 0x10
unknown = 1
discovery_paths = []
module_args = { zeta = 'C:\z', alpha = "b" }
autostart = { enabled = false, minimized = true, modules = ["a", { name = "b", other = 1 }] })"));
    EXPECT_EQ(user_config_text(config), R"(port = 16
discovery_paths = []


[autostart]
enabled = false
minimized = true
modules = [
  "a",
  { name = "b", args = "" }
]

[updates]
auto_download = true

[module_args]
"alpha" = "b"
"zeta" = "C:\\z"
)");
}

TEST(UserConfigFile, NamesWhatIsMalformed) {
    const std::string start = "port = 1\ndiscovery_paths = []\n";
    const std::string autostart = start + "[autostart]\nenabled = true\nminimized = true\n";
    const char* no_entry = "data did not match any variant of untagged enum ModuleEntry";
    const std::pair<std::string, const char*> cases[] = {
        {"", "missing field `port`"},
        {"port = 65536", "invalid value: integer `65536`, expected u16"},
        {start, "missing field `autostart`"},
        {start + "autostart = 1", "invalid type: integer `1`, expected struct AutostartConfig"},
        {autostart, "missing field `modules`"},
        {autostart + "modules = [5]", no_entry},
        {autostart + "modules = [['a']]", no_entry},
        {autostart + "modules = [{ args = '-v' }]", no_entry},
        {autostart + "modules = [{ name = 'a', args = 1 }]", no_entry},
    };
    for (const auto& [text, reason] : cases)
        EXPECT_EQ(test::error_of(parse_user_config(text)).reason, reason);
}

TEST(UserConfigFile, IsLeftAloneWhenItIsMalformedOrUnreadable) {
    const test::TempDir dir;
    const test::LogCapture log;
    test::put_file(dir / "config.toml", "port = 1");
    const LoadedConfig loaded = must(load_or_create_config(dir / "config.toml"));
    EXPECT_TRUE(loaded.malformed && !loaded.first_run);
    EXPECT_EQ(loaded.config, default_user_config());
    EXPECT_EQ(log.count("missing field `discovery_paths`. Using default config."), 1U);
    // The parser's diagram keeps its lines.
    EXPECT_EQ(
        log.count("Failed to parse config file: TOML parse error at line 1, column 1\n  |\n1 | port = 1\n"),
        1U);
    EXPECT_EQ(must(platform::read_file(dir / "config.toml")), "port = 1");

    test::put_file(dir / "config.toml", "# \xFF");
    EXPECT_THAT(test::error_of(load_or_create_config(dir / "config.toml")),
                testing::StartsWith("Failed to read config file: "));
}

}  // namespace
}  // namespace hl::desktop
