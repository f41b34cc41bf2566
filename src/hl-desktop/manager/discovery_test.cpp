#include "hl-desktop/manager/discovery_test.h"

#include "support/log_capture.h"

namespace hl::desktop {
namespace {

using testing::ElementsAre;
using Arguments = std::vector<std::string>;

TEST_F(Discovery, TakesProgramsWithOurPrefixFromFoldersWithOurPrefix) {
    for (const char* stem : {"hl-Watcher-ÄFK", "HL-upper", "other", "hl-server", "hl-Desktop",
                             "watchers/hl-hidden", "hl-watchers/hl-deeper/hl-nested"}) {
        install(stem);
    }
    test::must(platform::write_file(root / "hl-notes.txt", ""));
    EXPECT_THAT(discovered_names(), ElementsAre("hl-nested", "hl-watcher-äfk"));
}

TEST_F(Discovery, PrefersOurOwnFoldersThenTheConfiguredOnesFromTheLastThenThePath) {
    options.module_dirs = {root / "own", root / "parent"};
    options.config.discovery_paths = {root / "first", root / "missing", root / "last",
                                      root / "path2" / "." / ""};
    options.search_path = {root / "path1", root / "path2", root / "own"};
    for (const char* better : {"path2", "path1", "first", "last", "own/hl-a", "own/hl-z", "own", "parent"}) {
        const auto path = install(fmt::format("{}/hl-m", better));
        EXPECT_EQ(discover_modules(options).at("hl-m").path, path);
    }
}

TEST_F(Discovery, AnAutostartEntrysArgumentsReplaceTheGeneralOnes) {
    for (const char* name : {"hl-none", "hl-general", "hl-entry", "hl-broken"}) install(name);
    options.config.module_args = {
        {"hl-general", "-a 'b c'"}, {"hl-entry", "-old"}, {"hl-broken", "'"}, {"HL-NONE", "-x"}};
    options.config.autostart.modules = {{"hl-general", ""}, {"hl-entry", "-new"}};
    const test::LogCapture log;
    const auto modules = discover_modules(options);
    EXPECT_EQ(modules.at("hl-none").args, std::nullopt);
    EXPECT_EQ(modules.at("hl-general").args, (Arguments{"-a", "b c"}));
    EXPECT_EQ(modules.at("hl-entry").args, Arguments{"-new"});
    EXPECT_EQ(modules.at("hl-broken").args, Arguments{});
    EXPECT_THAT(log.lines(),
                ElementsAre("WARN hl_desktop_lib::manager: Failed to parse args for module hl-broken ('): "
                            "missing closing quote"));
}

TEST(AutostartModules, TheNotificationServiceGoesByItsSwitchAndComesLast) {
    const test::LogCapture log;
    ManagerOptions options;
    options.config.autostart.modules = {{"hl-notify"}, {"hl-b"}, {"hl-a"}, {"hl-notify"}};
    EXPECT_THAT(autostart_modules(options, true), ElementsAre("hl-b", "hl-a"));
    options.notify_enabled = true;
    EXPECT_THAT(autostart_modules(options, false), ElementsAre("hl-b", "hl-a", "hl-notify"));
    options.config.autostart.modules.clear();
    EXPECT_THAT(autostart_modules(options, true), ElementsAre("hl-notify"));
    EXPECT_THAT(autostart_modules(options, false), ElementsAre());
    EXPECT_EQ(log.count("Skipping hl-notify autostart: hl-notify.enabled is not true in settings"), 1U);
}

}  // namespace
}  // namespace hl::desktop
