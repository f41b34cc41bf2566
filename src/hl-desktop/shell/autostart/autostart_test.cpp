#include "hl-desktop/shell/autostart/autostart.h"

#include "hl-desktop/shell/autostart/fake_login_entries_test.h"
#include "hl-platform/file_system.h"
#include "support/log_capture.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::desktop {
namespace {

using Commands = FakeLoginEntries::Commands;
using Fault = FakeLoginEntries::Fault;
using test::error_of;
using test::must;

struct AutostartTest : testing::Test {
    AutostartTest() { must(write_config_text(default_user_config(), config)); }

    Autostart start(const std::string& profile = "default") {
        return {entries, {profile, "/new place/hl-desktop", config, default_user_config()}};
    }
    bool configured() const {
        return must(parse_user_config(must(platform::read_file(config)))).autostart.enabled;
    }

    test::TempDir folder;
    std::filesystem::path config = folder / "config.toml";
    FakeLoginEntries entries;
    test::LogCapture log;
};

TEST_F(AutostartTest, RegistersEachProfileOnItsFirstRun) {
    start().sync_autostart_at_startup(true);
    start("work").sync_autostart_at_startup(true);
    EXPECT_EQ(entries.commands, (Commands{{"hl-desktop", R"("/new place/hl-desktop")"},
                                          {"hl-desktop-work", R"("/new place/hl-desktop" --profile work)"}}));
    EXPECT_EQ(log.count("INFO hl_desktop_lib::autostart: Registered for autostart: true"), 2U);

    start().sync_autostart_at_startup(false);
    EXPECT_EQ(log.count("Registered for autostart: true (in sync)"), 1U);
    EXPECT_EQ(log.count("re-registering"), 0U);
}

TEST_F(AutostartTest, FollowsTheSystemOnLaterRuns) {
    Autostart autostart = start();
    autostart.sync_autostart_at_startup(false);
    EXPECT_TRUE(entries.commands.empty());
    EXPECT_FALSE(configured());
    EXPECT_FALSE(autostart.checkmark());
}

TEST_F(AutostartTest, OnlyWarnsWhenTheFileDoesNotRead) {
    const std::string malformed =
        "port = 5600\ndiscovery_paths = []\n"
        "[autostart]\nenabled = ture    # a slip of the keys\nminimized = true\nmodules = []\n";
    must(platform::write_file(config, malformed));
    start().sync_autostart_at_startup(false);
    EXPECT_EQ(must(platform::read_file(config)), malformed);
    EXPECT_EQ(log.count(fmt::format("WARN hl_desktop_lib::autostart: Failed to persist OS autostart state to "
                                    "config: Config file {} is malformed and cannot be updated safely: ",
                                    config)),
              1U);
}

TEST_F(AutostartTest, PointsItsOwnStaleEntryAtThisProgramAndLeavesAStrangers) {
    entries.commands["hl-desktop"] = R"(C:\old\hl-desktop.exe  --verbose)";
    start().sync_autostart_at_startup(false);
    EXPECT_EQ(entries.commands["hl-desktop"], R"("/new place/hl-desktop"  --verbose)");

    entries.commands["hl-desktop"] = "wrapper.exe hl-desktop.exe";
    start().sync_autostart_at_startup(false);
    EXPECT_EQ(entries.commands["hl-desktop"], "wrapper.exe hl-desktop.exe");
    EXPECT_EQ(log.count("Failed to refresh the autostart entry: unrecognized autostart command"), 1U);
}

TEST_F(AutostartTest, MovesAnOlderEntryOnlyOnceItsReplacementWorks) {
    const Commands older{{"hl-desktop", "hl-desktop.exe --profile work"}};
    entries.commands = older;
    start("wo").sync_autostart_at_startup(false);
    for (const Fault fault : {Fault::CannotRead, Fault::CannotWrite, Fault::IgnoresWrites}) {
        entries.fault = fault;
        start("work").sync_autostart_at_startup(false);
    }
    EXPECT_EQ(entries.commands, older);
    EXPECT_EQ(log.count("Failed to migrate legacy autostart entry; keeping the original for retry"), 3U);

    entries.fault = Fault::None;
    start("work").sync_autostart_at_startup(false);
    EXPECT_EQ(entries.commands, (Commands{{"hl-desktop-work", R"("/new place/hl-desktop" --profile work)"}}));
}

TEST_F(AutostartTest, LetsAnOlderEntryThatWasOffOverruleTheFirstRun) {
    entries.commands = {{"hl-desktop", "hl-desktop.exe --profile work"}};
    entries.switched_off = {"hl-desktop"};
    start("work").sync_autostart_at_startup(true);
    EXPECT_TRUE(entries.commands.empty());
    EXPECT_FALSE(configured());
}

TEST_F(AutostartTest, SwitchesEntryAndFileTogether) {
    Autostart autostart = start();
    for (const bool expected : {true, false}) {
        must(autostart.toggle_autostart());
        EXPECT_EQ(entries.commands.contains("hl-desktop"), expected);
        EXPECT_EQ(configured(), expected);
        EXPECT_EQ(autostart.checkmark(), expected);
    }
}

TEST_F(AutostartTest, ChangesNothingWhenEitherSideFails) {
    Autostart autostart = start();
    must(autostart.set_autostart(false));
    const std::pair<Fault, const char*> cases[] = {
        {Fault::CannotRead, "Failed to read autostart state: denied"},
        {Fault::CannotWrite, "Failed to enable autostart: denied"},
        {Fault::IgnoresWrites, "Autostart is still false after requesting true"},
    };
    for (const auto& [fault, message] : cases) {
        entries.fault = fault;
        EXPECT_EQ(error_of(autostart.toggle_autostart()), message);
        EXPECT_FALSE(configured());
        EXPECT_FALSE(autostart.checkmark());
    }

    entries.fault = Fault::None;
    must(platform::write_file(config, "port = ["));
    EXPECT_THAT(error_of(autostart.set_autostart(true)), testing::HasSubstr("cannot be updated safely"));
    EXPECT_TRUE(entries.commands.empty());
    EXPECT_FALSE(autostart.checkmark());
}

TEST_F(AutostartTest, ShowsTheConfiguredValueWhenTheSystemCannotTell) {
    entries.fault = Fault::CannotRead;
    Autostart autostart = start();
    autostart.sync_autostart_at_startup(false);
    EXPECT_TRUE(configured());
    EXPECT_TRUE(autostart.checkmark());
    EXPECT_EQ(log.count("Skipping autostart sync: Failed to read autostart state: denied"), 1U);
}

}  // namespace
}  // namespace hl::desktop
