// What keeps the daemon from starting, where only POSIX systems let a test make it.
#include "support/history.h"
#include "support/http.h"
#include "support/program.h"

namespace hl::test {
namespace {

// SQLite follows the link, so both would write into one file.
TEST(DesktopDaemon, ASecondOneOnADatabaseReachedThroughALinkFailsAtOnce) {
    const TempHome home;
    const Daemon first(home);
    const std::filesystem::path linked = home.local_app_data() / "horalog-work/hl-server/sqlite.db";
    must(platform::create_folders(linked.parent_path()));
    std::filesystem::create_symlink(home.server_dir() / "sqlite.db", linked);

    const std::uint16_t port = free_port();
    Program second(
        home.command("hl-desktop", {"--daemon", "--port", std::to_string(port), "--profile", "work"}));
    EXPECT_TRUE(eventually([&] { return second.has_ended(); }));
    const Outcome outcome = second.kill();
    EXPECT_EQ(outcome.exit_code, 1U);
    EXPECT_EQ(outcome.err, fmt::format("Error: database {} is in use by another Horalog server\n", linked));
    EXPECT_FALSE(answers(port));
}

}  // namespace
}  // namespace hl::test
