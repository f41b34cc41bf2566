// What keeps the daemon from starting, where only POSIX systems let a test make it.
#include <sys/stat.h>

#include "hl-platform/file_system.h"
#include "support/history.h"
#include "support/http.h"
#include "support/program.h"

namespace hl::test {
namespace {

// A named pipe under the name of one of the server's files held its start for good (its identity), or had the
// writes of its log answered and then lost (the log): each is refused, and left where it stands.
TEST(DesktopDaemon, RefusesAPipeWhereOneOfItsFilesBelongs) {
    for (const char* name : {"sqlite.db-wal", "device_id"}) {
        const TempHome home;
        must(platform::create_folders(home.server_dir()));
        const std::filesystem::path pipe = home.server_dir() / name;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        Program daemon(home.command("hl-desktop", {"--daemon", "--port", std::to_string(free_port())}));
        EXPECT_TRUE(eventually([&] { return daemon.has_ended(); })) << name;
        const Outcome outcome = daemon.kill();
        EXPECT_EQ(outcome.exit_code, 1U) << name;
        EXPECT_THAT(outcome.err, testing::HasSubstr(fmt::format("not a regular file: {}", pipe))) << name;
        struct stat status {};
        EXPECT_EQ(::stat(pipe.c_str(), &status), 0) << name;
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << name;
    }
}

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

// A disk with no room for one more byte, from the program's first step: `prlimit` limits the size of its
// files.
platform::Command without_room(platform::Command command) {
    command.arguments.insert(command.arguments.begin(),
                             {"--fsize=0", "--", platform::path_bytes(command.program)});
    command.program = "/usr/bin/prlimit";
    return command;
}

// A file that a first start could not write whole must not be there at all: one cut short would be read at
// every later start, and never written again.
TEST(DesktopDaemon, LeavesNoFirstConfigCutShortOnAFullDisk) {
    if (!platform::is_file("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit";
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer writes a file of its own before the program starts";
#endif
    const TempHome home;
    const std::filesystem::path server_config = home.server_dir() / "config.toml";
    const std::pair<std::filesystem::path, std::string> firsts[] = {
        {home.desktop_config(), "Failed to write config file"},
        {server_config, "Unable to create config file"},
    };
    for (const auto& [file, failure] : firsts) {
        const std::uint16_t port = free_port();
        const Outcome outcome =
            run(without_room(home.command("hl-desktop", {"--daemon", "--port", std::to_string(port)})));
        EXPECT_EQ(outcome.exit_code, 101U) << file;
        EXPECT_THAT(outcome.err, testing::StartsWith(fmt::format("Error: {} {}: ", failure, file)));
        for (const std::filesystem::path& left : must(platform::list_folder(file.parent_path()))) {
            EXPECT_THAT(platform::path_bytes(left.filename()), testing::Not(testing::HasSubstr("config")));
        }
        // The next first file, once this one is there.
        if (file == home.desktop_config()) {
            put_file(file,
                     "port = 5600\ndiscovery_paths = []\n"
                     "autostart = { enabled = false, minimized = false, modules = [] }");
        }
    }
    const Daemon daemon(home);
    EXPECT_THAT(must(platform::read_file(server_config)), testing::EndsWith("\n#[custom_static]\n"));
}

}  // namespace
}  // namespace hl::test
