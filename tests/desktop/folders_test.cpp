// Profiles, their folders, and the history that v0.14.0 left under the roaming application data.
#include "support/history.h"
#include "support/http.h"
#include "support/program.h"

namespace hl::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

json::Value info_of(const Daemon& daemon, std::string_view member) {
    return *http_get(daemon.port(), "/api/0/info").json().find(member);
}

std::string event_count(const Daemon& daemon) {
    return http_get(daemon.port(), "/api/0/buckets/window/events/count").body;
}

TEST(DesktopProfiles, HaveFoldersAndIdentifiersOfTheirOwn) {
    const TempHome home;
    Daemon usual(home);
    const Daemon work(home, {}, {{"HL_PROFILE", "work"}});
    const json::Value device_id = info_of(usual, "device_id");
    EXPECT_EQ(info_of(usual, "version"), json::Value("v0.14.3"));
    EXPECT_EQ(info_of(work, "profile"), json::Value("work"));
    EXPECT_NE(info_of(work, "device_id"), device_id);

    const fs::path work_dir = home.local_app_data() / "horalog-work";
    for (const fs::path& app_dir : {home.app_dir(), work_dir}) {
        for (const char* file : {"hl-desktop/config.toml", "hl-server/config.toml", "hl-server/device_id"}) {
            EXPECT_TRUE(platform::is_file(app_dir / file)) << app_dir / file;
        }
    }
    EXPECT_THAT(must(platform::read_file(work_dir / "Logs/hl-desktop/hl-desktop.log")),
                HasSubstr(fmt::format("Running with profile 'work' (port {})", work.port())));

    usual.restart();
    EXPECT_EQ(info_of(usual, "device_id"), device_id);
}

TEST(DesktopProfiles, TestingSharesTheDesktopsFolderButNotTheServers) {
    const TempHome home;
    Daemon daemon(home, {"--testing"});
    EXPECT_EQ(info_of(daemon, "testing"), json::Value(true));
    daemon.stop();
    EXPECT_THAT(must(platform::read_file(home.desktop_log())), HasSubstr("Running in testing mode (port "));
    EXPECT_TRUE(platform::is_file(home.local_app_data() / "horalog-testing/hl-server/sqlite.db"));
    EXPECT_FALSE(platform::path_exists(home.server_dir() / "sqlite.db"));
}

TEST(DesktopProfiles, TestingStaysInTheOlderLayoutWhereThatExists) {
    const TempHome home;
    put_history(home.server_dir() / "sqlite-testing.db", {1, 2});
    const Daemon daemon(home, {"--testing"});
    EXPECT_EQ(event_count(daemon), "2");
    EXPECT_TRUE(platform::is_file(home.server_dir() / "config-testing.toml"));
    EXPECT_FALSE(platform::path_exists(home.local_app_data() / "horalog-testing"));
}

TEST(DesktopMigration, UnitesBothHistoriesAndOwesTheOlderImportOnce) {
    const TempHome home;
    const fs::path roaming = home.roaming_app_data() / "horalog";
    put_history(home.server_dir() / "sqlite.db", {1, 2});
    put_history(roaming / "hl-server/sqlite.db", {2, 3});
    put_file(roaming / "hl-server/device_id", "roaming-id");
    put_file(roaming / "hl-desktop/config.toml", "malformed");

    Daemon daemon(home);
    EXPECT_EQ(event_count(daemon), "3");
    EXPECT_EQ(info_of(daemon, "device_id"), json::Value("roaming-id"));
    EXPECT_EQ(must(platform::read_file(home.desktop_config())), "malformed");
    EXPECT_EQ(entries_named(roaming, "hl-server.migrated-").size(), 1U);
    daemon.stop();
    EXPECT_THAT(must(platform::read_file(home.desktop_log())),
                HasSubstr("Database has 1 buckets after the import check"));

    must(platform::remove_file(home.desktop_log()));
    daemon.start();
    EXPECT_EQ(event_count(daemon), "3");
    EXPECT_THAT(must(platform::read_file(home.desktop_log())), Not(HasSubstr("import check")));
}

}  // namespace
}  // namespace hl::test
