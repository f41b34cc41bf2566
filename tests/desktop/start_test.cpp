// The command line, the log, and what keeps the daemon from starting.
#include <deque>

#include "hl-base/regex.h"
#include "hl-base/text.h"
#include "hl-datastore/sqlite.h"
#include "hl-server/database_lock.h"
#include "support/history.h"
#include "support/http.h"
#include "support/program.h"
#include "support/write_protection.h"

namespace hl::test {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

Outcome run_daemon(const TempHome& home, std::uint16_t port, const EnvironmentChanges& extra = {}) {
    return run(home.command("hl-desktop", {"--daemon", "--port", std::to_string(port)}, extra));
}

// A daemon that must end before it listens. One that listens all the same is stopped, and fails the test.
Outcome run_refused(const TempHome& home, std::uint16_t port, Arguments more = {}) {
    Arguments arguments{"--daemon", "--port", std::to_string(port)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    Program daemon(home.command("hl-desktop", arguments));
    EXPECT_TRUE(eventually([&] { return daemon.has_ended() || answers(port); }));
    EXPECT_FALSE(answers(port));
    return daemon.stop();
}

// A second daemon of the profile, on a port of its own, that must end at once and leave that port alone.
void expect_refused_as_in_use(const TempHome& home) {
    const std::uint16_t port = free_port();
    const Outcome second = run_daemon(home, port);
    EXPECT_EQ(second.exit_code, 1U);
    EXPECT_EQ(second.err, fmt::format("Error: database {} is in use by another Horalog server\n",
                                      home.server_dir() / "sqlite.db"));
    EXPECT_FALSE(answers(port));
}

std::string log_of(const TempHome& home) {
    return must(platform::read_file(home.desktop_log()));
}

std::size_t count_in(const std::filesystem::path& log, std::string_view text) {
    const std::string content = platform::read_file(log).value_or("");
    std::size_t count = 0;
    for (std::size_t at = 0; (at = content.find(text, at)) != std::string::npos; ++at) ++count;
    return count;
}

// Each is a wait for the write lock of another connection that lasted as long as the busy timeout.
std::size_t lock_waits_in(const TempHome& home) {
    return count_in(home.desktop_log(), "Unable to start transaction! database is locked");
}

TEST(DesktopCommandLine, AnswersOrRefusesBeforeItTouchesAnyFile) {
    const TempHome home;
    const Outcome version = run(home.command("hl-desktop", {"--version"}));
    EXPECT_EQ(version.exit_code, 0U);
    EXPECT_EQ(version.out, "hl-desktop 0.1.0\n");
    EXPECT_THAT(run(home.command("hl-desktop", {"-h"})).out, HasSubstr("Run without GUI — no tray icon"));

    const std::pair<Arguments, const char*> refused[] = {
        {{"--port", "70000"}, "error: invalid value '70000' for '--port <PORT>'"},
        {{"--mini", "--daemon"}, "error: the argument '--mini' cannot be used with '--daemon'"},
        {{"--daemon", "--profile", "../x"}, "error: profile name must start with a letter, got '.'\n"},
        {{"--daemon", "--testing", "--profile", "work"}, "error: --testing conflicts with --profile work"},
    };
    for (const auto& [arguments, message] : refused) {
        const Outcome outcome = run(home.command("hl-desktop", arguments));
        EXPECT_EQ(outcome.exit_code, 2U);
        EXPECT_EQ(outcome.out, "");
        EXPECT_THAT(outcome.err, StartsWith(message));
    }
    EXPECT_FALSE(platform::path_exists(home.app_dir()));
}

TEST(DesktopDaemon, LogsItsLifeToTheFileAndNothingToTheConsole) {
    const TempHome home;
    Daemon daemon(home);
    const Outcome outcome = daemon.stop();
    EXPECT_EQ(outcome.exit_code, 0U);
    EXPECT_EQ(outcome.out + outcome.err, "");

    const std::string log = log_of(home);
    const auto first_line = must(Regex::compile(
        R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\[\e\[32mINFO\e\[0m\]\[hl_desktop_lib::logging\] Logging initialized\n)"));
    EXPECT_TRUE(must(first_line.is_match(log))) << log;
    EXPECT_THAT(log,
                HasSubstr(fmt::format("] Starting hl-desktop in daemon mode on port {}\n", daemon.port())));
    EXPECT_THAT(log, HasSubstr("[hl_desktop_lib] Server shutdown cleanly\n"));
    EXPECT_THAT(log, Not(HasSubstr("Sending close request to database")));
    // The stop waited for the store to close, which folds its journal into the database and removes it.
    EXPECT_TRUE(platform::is_file(home.server_dir() / "sqlite.db"));
    EXPECT_FALSE(platform::path_exists(home.server_dir() / "sqlite.db-wal"));
}

TEST(DesktopDaemon, LogsTheServerTooWhenVerboseButNeverDebugRecords) {
    const TempHome home;
    Daemon(home, {"-v"}).stop();
    EXPECT_THAT(log_of(home), HasSubstr("Sending close request to database"));
    EXPECT_THAT(log_of(home), Not(HasSubstr("DEBUG")));
}

TEST(DesktopDaemon, RotatesAnOversizedLogAndRunsEvenWithoutOne) {
    const TempHome home;
    put_file(home.desktop_log());
    std::filesystem::resize_file(home.desktop_log(), 32 * 1024 * 1024 + 1);
    Daemon daemon(home);
    daemon.stop();
    EXPECT_EQ(entries_named(home.desktop_log().parent_path(), "hl-desktop.").size(), 2U);
    EXPECT_THAT(log_of(home), StartsWith("["));

    must(platform::remove_file(home.desktop_log()));
    must(platform::create_folders(home.desktop_log()));
    daemon.start();
    EXPECT_THAT(daemon.stop().err, StartsWith("Failed to initialize logging: "));
}

TEST(DesktopDaemon, RefusesATakenPortBeforeItOpensADatabase) {
    const TempHome first;
    const TempHome second;
    const Daemon holder(first);
    const Outcome outcome = run_daemon(second, holder.port());
    EXPECT_EQ(outcome.exit_code, 1U);
    EXPECT_EQ(outcome.err, fmt::format("Error: port {} is already in use\n", holder.port()));
    EXPECT_FALSE(platform::path_exists(second.server_dir()));
}

TEST(DesktopDaemon, SaysWhyItCannotStart) {
    struct Case {
        const char* file;
        const char* content;
        std::uint32_t exit_code;
        const char* message;
    };
    const Case cases[] = {
        {"hl-desktop/config.toml", "\xFF", 101, "Error: Failed to read config file: "},
        {"hl-server/config.toml", "port = 'x'", 101, "Error: Failed to parse config file: "},
        // Nothing of what stands where the API key belongs.
        {"hl-server/config.toml", "auth = \"s3cr3t-KEY\"", 101,
         "Error: Failed to parse config file: TOML parse error at line 1, column 8 of {}: invalid type: "
         "string, "
         "expected struct HLAuthConfig\n"},
        {"hl-server/config.toml", "[auth]\napi_key = fasecretkey", 101,
         "Error: Failed to parse config file: TOML parse error at line 2, column 11 of {}: invalid TOML "
         "under "
         "`auth`, not quoted here\n"},
        {"hl-server/config.toml", "address = 'localhost'", 1, "Error: "},
        {"hl-server/device_id", "\xFF", 1, "Error: Failed to read device id "},
        {"hl-server.recovery-pending-1", "{}", 101,
         "History recovery failed; originals are preserved: missing field"},
        {"hl-server", "a file in the folder's place", 101, "Unable to create dir: "},
    };
    for (const Case& c : cases) {
        const TempHome home;
        put_file(home.app_dir() / c.file, c.content);
        const Outcome outcome = run_daemon(home, free_port());
        const std::string message = fmt::format(
            fmt::runtime(c.message), std::filesystem::path(home.app_dir() / c.file).make_preferred());
        EXPECT_EQ(outcome.exit_code, c.exit_code) << message;
        EXPECT_THAT(outcome.err, StartsWith(message));
        // The log says who speaks, so the reason stands there without the console's "Error: ".
        std::string_view reason = message;
        if (reason.starts_with("Error: ")) reason.remove_prefix(std::string_view("Error: ").size());
        EXPECT_THAT(log_of(home), HasSubstr(std::string(reason))) << c.message;
    }

    // The web files are a folder: a file in its place is no reason to serve the built-in page instead.
    const TempHome home;
    put_file(home.path() / "webui.html", "<p>");
    for (const std::string webui_dir : {"missing", "webui.html"}) {
        const Outcome outcome = run_daemon(home, free_port(), {{"HL_WEBUI_DIR", webui_dir}});
        EXPECT_EQ(outcome.exit_code, 1U) << webui_dir;
        EXPECT_EQ(outcome.err, "Path set via HL_WEBUI_DIR does not exist\n");
        EXPECT_THAT(log_of(home), HasSubstr("Path set via HL_WEBUI_DIR does not exist"));
    }
}

TEST(DesktopDaemon, EndsBeforeItListensWhenItsDatabaseCannotBeOpened) {
    const std::pair<const char*, std::string> files[] = {
        {"sqlite.db", std::string(5000, 'x')},
        {"sqlite.db/inside", "a folder in the file's place"},
        // As on a file system mounted for reading only, where the lock file cannot be made either.
        {"sqlite.db.lock/inside", "a folder in the lock file's place"},
    };
    for (const auto& [file, content] : files) {
        const TempHome home;
        put_file(home.server_dir() / file, content);
        const std::uint16_t port = free_port();
        Program daemon(home.command("hl-desktop", {"--daemon", "--port", std::to_string(port)}));
        EXPECT_TRUE(eventually([&] { return daemon.has_ended() || answers(port); })) << file;
        EXPECT_FALSE(answers(port)) << file;
        const Outcome outcome = daemon.stop();
        EXPECT_EQ(outcome.exit_code, 1U) << file;
        EXPECT_THAT(outcome.err, StartsWith(fmt::format("Error: database {} cannot be opened: ",
                                                        home.server_dir() / "sqlite.db")));
        EXPECT_EQ(std::ranges::count(outcome.err, '\n'), 1) << outcome.err;
        EXPECT_THAT(log_of(home), HasSubstr(outcome.err.substr(0, outcome.err.size() - 1)));
        EXPECT_EQ(must(platform::read_file(home.server_dir() / file)), content);
    }
}

// SQLite would open it for reading only, and every write would fail.
TEST(DesktopDaemon, EndsBeforeItListensWhenItsDatabaseCannotBeWritten) {
    // The file itself, or the write-ahead log that a killed server left beside it, which only the first write
    // finds out.
    const struct {
        std::string_view protected_file;
        std::string_view reason;
    } cases[] = {
        {"sqlite.db", "Failed to create datastore: {0} cannot be written: "},
        {"sqlite.db-wal", "Failed to start a transaction: attempt to write a readonly database"},
    };
    for (const auto& [protected_file, reason] : cases) {
        SCOPED_TRACE(protected_file);
        const TempHome home;
        const auto database = home.server_dir() / "sqlite.db";
        put_history(database, {1});
        const auto file = home.server_dir() / protected_file;
        if (!platform::path_exists(file)) must(platform::write_file(file, ""));
        const std::string content = must(platform::read_file(database));
        const WriteProtection protection(file);
        if (!protection.holds()) GTEST_SKIP() << "this process may write any file";

        const Outcome outcome = run_refused(home, free_port());
        EXPECT_EQ(outcome.exit_code, 1U);
        EXPECT_THAT(
            outcome.err,
            StartsWith(fmt::format(
                fmt::runtime("Error: database {0} cannot be opened: " + std::string(reason)), database)));
        EXPECT_EQ(must(platform::read_file(database)), content);
    }
}

// A program that holds the file in exclusive locking mode lets nobody read it, and one in a write transaction
// lets nobody write it, as a database browser does. Neither tells anybody when it lets go.
TEST(DesktopDaemon, WaitsForADatabaseThatAnotherProgramHoldsAndServesOnceItLetsGo) {
    for (const char* holding :
         {"PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT",
          "BEGIN IMMEDIATE; INSERT INTO key_value VALUES ('held', 'x', 0)", "BEGIN EXCLUSIVE"}) {
        SCOPED_TRACE(holding);
        const TempHome home;
        const auto work = home.local_app_data() / "horalog-work";
        const auto database = work / "hl-server" / "sqlite.db";
        const auto log = work / "Logs" / "hl-desktop" / "hl-desktop.log";
        put_history(database, {1});
        std::optional holder =
            must(datastore::sqlite::Connection::open(database, datastore::sqlite::Access::ReadWrite));
        must(holder->execute_batch(holding));
        const std::string waiting = fmt::format("Waiting for another program to let go of {}", database);
        const std::uint16_t port = free_port();
        const auto command =
            home.command("hl-desktop", {"--daemon", "--port", std::to_string(port), "--profile", "work"});

        // Whoever started it by hand hears of the wait. Nothing was written, so a stop loses nothing.
        Program stopped(command);
        ASSERT_TRUE(eventually([&] { return count_in(log, waiting) == 1 || stopped.has_ended(); }))
            << platform::read_file(log).value_or("");
        ASSERT_TRUE(eventually([&] { return contains(stopped.err(), waiting) || stopped.has_ended(); }));
        ASSERT_FALSE(stopped.has_ended()) << stopped.err();
        const Outcome outcome = stopped.stop();
        EXPECT_EQ(outcome.exit_code, 1U);
        EXPECT_EQ(
            outcome.err,
            fmt::format("{}\nError: stopped while waiting for database {}, which another program holds\n",
                        waiting, database));
        EXPECT_EQ(count_in(log, fmt::format("WARN\x1b[0m][hl_desktop_lib] {}\n", waiting)), 1U);
        EXPECT_EQ(count_in(log, "pending writes may be lost"), 0U);

        Program daemon(command);
        ASSERT_TRUE(eventually([&] { return count_in(log, waiting) == 2 || daemon.has_ended(); }));
        EXPECT_FALSE(answers(port));
        holder.reset();
        ASSERT_TRUE(eventually([&] { return answers(port); }));
        EXPECT_EQ(http_get(port, "/api/0/buckets/window/events/count").body, "1");
        EXPECT_EQ(http_post(port, "/api/0/buckets/b", R"({"type":"t","client":"c","hostname":"h"})").status,
                  200);
        EXPECT_EQ(daemon.stop().exit_code, 0U);
        EXPECT_EQ(count_in(log, "Unable to start transaction"), 0U);
    }
}

TEST(DesktopDaemon, ASecondOneOfAProfileFailsAtOnceAndLeavesTheFirstAlone) {
    const TempHome home;
    Daemon first(home);
    expect_refused_as_in_use(home);
    EXPECT_EQ(lock_waits_in(home), 0U);
    const auto bucket =
        http_post(first.port(), "/api/0/buckets/b", R"({"type":"t","client":"c","hostname":"h"})");
    EXPECT_EQ(bucket.status, 200);

    // The system gives the database back to whoever comes next, however the holder ended.
    first.kill();
    const Daemon next(home);
    EXPECT_TRUE(answers(next.port()));
}

// Each writes the first configuration of the desktop before it can know of the others; those that lose the
// race for the database must say so, whatever became of their write.
TEST(DesktopDaemon, OfFirstStartsAtOnceOneServesAndTheOthersAreRefusedAsInUse) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const TempHome home;
        std::vector<std::uint16_t> ports;
        std::deque<Program> starts;  // which never moves what it holds
        for (int start = 0; start < 4; ++start) {
            ports.push_back(free_port());
            starts.emplace_back(
                home.command("hl-desktop", {"--daemon", "--port", std::to_string(ports.back())}));
        }
        // None is stopped before all have settled, or a late one would find the database free.
        std::size_t serving = 0;
        for (std::size_t start = 0; start < starts.size(); ++start) {
            ASSERT_TRUE(eventually([&] { return starts[start].has_ended() || answers(ports[start]); }));
        }
        for (Program& start : starts) {
            if (start.has_ended()) continue;
            ++serving;
            EXPECT_EQ(start.stop().exit_code, 0U);
        }
        EXPECT_EQ(serving, 1U);
        for (Program& start : starts) {
            const Outcome outcome = start.wait();
            if (outcome.exit_code == 0U) continue;
            EXPECT_EQ(outcome.exit_code, 1U);
            EXPECT_EQ(outcome.err, fmt::format("Error: database {} is in use by another Horalog server\n",
                                               home.server_dir() / "sqlite.db"));
        }
    }
}

// Another program's folder migration holds the database while it copies it.
TEST(DesktopDaemon, SaysThatAFolderMigrationHoldsTheDatabase) {
    const TempHome home;
    put_history(home.server_dir() / "sqlite.db", {1});
    const auto migration = must(server::lock_databases_in(home.server_dir()));
    const Outcome refused = run_refused(home, free_port());
    EXPECT_EQ(refused.exit_code, 1U);
    EXPECT_EQ(refused.err,
              fmt::format("Error: database {} is being moved by a folder migration; start again once it has "
                          "finished\n",
                          home.server_dir() / "sqlite.db"));
}

// A migration leaves its recovery record and the folder's mark for good, and recovery writes into the
// database: a second server must be refused before it.
TEST(DesktopDaemon, ASecondOneOfAMigratedProfileFailsAtOnceBeforeItsHistoryRecovery) {
    const TempHome home;
    put_history(home.server_dir() / "sqlite.db", {1, 2});
    put_history(home.roaming_app_data() / "horalog/hl-server/sqlite.db", {2, 3});
    const Daemon first(home);
    ASSERT_EQ(entries_named(home.server_dir(), ".windows-recovery-selected").size(), 1U);
    ASSERT_EQ(entries_named(home.app_dir(), "hl-server.recovery-pending-").size(), 1U);

    expect_refused_as_in_use(home);
    EXPECT_EQ(http_get(first.port(), "/api/0/buckets/window/events/count").body, "3");
}

// The running server's folder is unsettled, and a copy under the roaming application data now holds the later
// history: the migration would set the folder in use aside.
TEST(DesktopDaemon, ASecondOneFailsAtOnceBeforeAFolderMigrationCouldMoveTheFirstOnesDatabase) {
    const TempHome home;
    const Daemon first(home);
    const auto bucket =
        http_post(first.port(), "/api/0/buckets/b", R"({"type":"t","client":"c","hostname":"h"})");
    ASSERT_EQ(bucket.status, 200);
    const std::filesystem::path roaming = home.roaming_app_data() / "horalog/hl-server";
    put_history(roaming / "sqlite.db", {4'000'000'000});

    expect_refused_as_in_use(home);
    EXPECT_TRUE(platform::is_file(roaming / "sqlite.db"));
    EXPECT_TRUE(entries_named(home.app_dir(), "hl-server.").empty());
    EXPECT_EQ(http_get(first.port(), "/api/0/buckets/b").status, 200);
}

// Each name of the file would get a write-ahead log of its own. Once a server of one name was killed, a
// server of the other would not see the first one's last commits, and the first one's log would be replayed
// over the other's pages at its next start: so neither name is served.
TEST(DesktopDaemon, ADatabaseThatAHardLinkReachesIsServedThroughNoName) {
    const TempHome home;
    Daemon first(home);
    const std::filesystem::path database = home.server_dir() / "sqlite.db";
    const std::filesystem::path linked = home.local_app_data() / "horalog-work" / "hl-server" / "sqlite.db";
    must(platform::create_folders(linked.parent_path()));
    std::filesystem::create_hard_link(database, linked);
    const auto bucket =
        http_post(first.port(), "/api/0/buckets/b", R"({"type":"t","client":"c","hostname":"h"})");
    ASSERT_EQ(bucket.status, 200);
    first.kill();

    const std::pair<std::filesystem::path, Arguments> names[] = {{linked, {"--profile", "work"}},
                                                                 {database, {}}};
    for (const auto& [name, profile] : names) {
        const Outcome refused = run_refused(home, free_port(), profile);
        EXPECT_EQ(refused.exit_code, 1U) << name;
        EXPECT_THAT(refused.err, StartsWith(fmt::format(
                                     "Error: database {} cannot be opened: it has 2 hard links, ", name)));
    }
    // Following the advice keeps the killed server's last commits, which wait in the log beside its name.
    const Outcome kept = run_refused(home, free_port());
    EXPECT_THAT(kept.err, HasSubstr(fmt::format(
                              "keep this name: {} beside it holds events that are not yet in the database",
                              database.string() + "-wal")));
    const Outcome removed = run_refused(home, free_port(), {"--profile", "work"});
    EXPECT_THAT(removed.err, HasSubstr("none of them has a file <name>-wal beside it that is not empty"));
    std::filesystem::remove(linked);
    const Daemon next(home);
    EXPECT_EQ(http_get(next.port(), "/api/0/buckets/b").status, 200);
}

// A killed server's last commits wait in the log beside the database's name. A start that created a database
// there, or opened an empty file there, would have SQLite throw that log away; into a file cut short it would
// write the log and then delete it, and the file stays damaged. Only the database that was moved away can
// take the log back. A copy back onto a disk that is still full leaves an empty file, or one cut short. A
// copy under the roaming application data that the local one won over must not be moved in over the log
// either.
TEST(DesktopDaemon, RefusesADatabaseThatIsMissingEmptyOrCutShortBesideALogThatHoldsItsWrites) {
    enum class Move {
        AfterTheKill,
        UnderTheRunningServer,
        ThenACopyBackFailed,
        ThenACopyBackWasCut,
        ThenACopyBackLeftNoHeader,
        AfterTheKillBesideARoamingCopy
    };
    for (const std::string profile : {"default", "a"}) {
        for (const Move move : {Move::AfterTheKill, Move::UnderTheRunningServer, Move::ThenACopyBackFailed,
                                Move::ThenACopyBackWasCut, Move::ThenACopyBackLeftNoHeader,
                                Move::AfterTheKillBesideARoamingCopy}) {
            SCOPED_TRACE(fmt::format("{} {}", profile, static_cast<int>(move)));
            const TempHome home;
            const Arguments arguments = profile == "default" ? Arguments{} : Arguments{"--profile", profile};
            const std::filesystem::path app = profile == "default" ? "horalog" : "horalog-" + profile;
            const std::filesystem::path database = home.local_app_data() / app / "hl-server" / "sqlite.db";
            const std::filesystem::path roaming = home.roaming_app_data() / app / "hl-server" / "sqlite.db";
            const std::filesystem::path log = database.string() + "-wal";
            const std::filesystem::path backup = home.path() / "backup.db";
            if (move == Move::AfterTheKillBesideARoamingCopy) {
                put_history(database, {2});
                put_history(roaming, {1});
            }
            Daemon daemon(home, arguments);
            if (move == Move::AfterTheKillBesideARoamingCopy) {
                ASSERT_EQ(
                    entries_named(database.parent_path().parent_path(), "hl-server.recovery-pending-").size(),
                    1U);
            }
            ASSERT_EQ(http_post(daemon.port(), "/api/0/buckets/b",
                                R"({"type":"general.stopwatch","client":"c","hostname":"h"})")
                          .status,
                      200);
            for (int second = 0; second < 50; ++second) {
                const auto event = fmt::format(R"([{{"timestamp":"{}","data":{{}}}}])",
                                               format_timestamp_json(Timestamp::from_unix_seconds(second)));
                ASSERT_EQ(http_post(daemon.port(), "/api/0/buckets/b/events", event).status, 200);
            }
            // A clean stop puts every page into the file, so that the log after the kill holds only what came
            // since: a copy cut short then lacks pages that the log does not hold either. Where the log holds
            // every page that a cut file lacks, as a checkpoint that a kill stopped leaves it, the file is
            // whole.
            const bool cut = move == Move::ThenACopyBackWasCut || move == Move::ThenACopyBackLeftNoHeader;
            if (cut) {
                daemon.stop();
                daemon.start();
                ASSERT_EQ(http_post(daemon.port(), "/api/0/buckets/b/events",
                                    R"([{"timestamp":"1970-01-01T00:01:00Z","data":{}}])")
                              .status,
                          200);
            }
            if (move == Move::UnderTheRunningServer) {
                // Windows renames no database that SQLite holds open, so there is nothing to refuse.
                if (const auto moved = platform::rename_path(database, backup); !moved) {
                    daemon.kill();
                    continue;
                }
                daemon.kill();
            } else {
                daemon.kill();
                must(platform::rename_path(database, backup));
            }
            const std::string whole = must(platform::read_file(backup));
            ASSERT_GE(whole.size(), 1024U);
            std::optional<std::string> left;
            std::string_view state = "missing";
            std::string_view what = "moved or removed, which a new database would throw away";
            if (move == Move::ThenACopyBackFailed) {
                left = "";
                state = "empty";
                what = "moved, removed or emptied, which SQLite would throw away on opening an empty file";
            } else if (move == Move::ThenACopyBackWasCut || move == Move::ThenACopyBackLeftNoHeader) {
                left = whole.substr(0, move == Move::ThenACopyBackWasCut ? whole.size() / 2 : 99);
                state = "cut short";
                what = "moved or cut short, which SQLite would write into the cut file and then throw away";
            }
            if (left) must(platform::write_file(database, *left));
            const std::string written = must(platform::read_file(log));
            ASSERT_FALSE(written.empty());

            for (int start = 0; start < 2; ++start) {
                const Outcome refused = run_refused(home, free_port(), arguments);
                EXPECT_EQ(refused.exit_code, 1U);
                EXPECT_EQ(
                    refused.err,
                    fmt::format("Error: database {0} cannot be opened: it is {2}, but its write-ahead "
                                "log {1} is not empty: it holds writes of a database that was {3}. Move "
                                "that database back to {0} with mv (move on Windows), as it was moved, "
                                "before any program wrote to it elsewhere, and start again; a copy needs "
                                "room on the disk for the whole file. To start afresh without those "
                                "writes, move {1} away first\n",
                                database, log, state, what));
                const auto now = platform::read_file(database);
                EXPECT_EQ(now ? std::optional(*now) : std::nullopt, left);
                EXPECT_EQ(must(platform::read_file(log)), written);
            }
            EXPECT_TRUE(
                entries_named(database.parent_path().parent_path(), "hl-server.pre-migration-").empty());
            EXPECT_EQ(platform::path_exists(roaming), move == Move::AfterTheKillBesideARoamingCopy);

            must(platform::rename_path(backup, database));
            daemon.start();
            EXPECT_EQ(http_get(daemon.port(), "/api/0/buckets/b/events/count").body, cut ? "51" : "50");
        }
    }
}

// Every start asks whether the default profile's database owes the older server's import, and reads it to
// know: that read must not throw away the log beside an emptied file, which the default profile's own start
// refuses.
TEST(DesktopDaemon, AnotherProfileLeavesTheLogBesideTheDefaultProfilesEmptiedDatabase) {
    const TempHome home;
    const std::filesystem::path database = home.server_dir() / "sqlite.db";
    const std::filesystem::path log = database.string() + "-wal";
    Daemon daemon(home);
    ASSERT_EQ(
        http_post(daemon.port(), "/api/0/buckets/b", R"({"type":"t","client":"c","hostname":"h"})").status,
        200);
    daemon.kill();
    const std::string held = must(platform::read_file(database));
    must(platform::write_file(database, ""));
    const std::string written = must(platform::read_file(log));
    ASSERT_FALSE(written.empty());

    Daemon other(home, {"--profile", "a"});
    EXPECT_EQ(http_get(other.port(), "/api/0/buckets/").status, 200);
    other.stop();
    EXPECT_EQ(must(platform::read_file(log)), written);
    EXPECT_THAT(run_refused(home, free_port()).err, HasSubstr("cannot be opened: it is empty, but its"));

    must(platform::write_file(database, held));
    daemon.start();
    EXPECT_EQ(http_get(daemon.port(), "/api/0/buckets/b").status, 200);
}

// The checks of a start cannot see a name that the file took under a running server, and the lock file beside
// the new name is another; the lock of the file's identity goes with it. The default profile's database is
// there before the datastore opens it, another profile's is created by the datastore.
TEST(DesktopDaemon, ASecondOneOnADatabaseThatWasRenamedUnderTheFirstFailsAtOnce) {
    for (const std::string profile : {"default", "a"}) {
        SCOPED_TRACE(profile);
        const TempHome home;
        const bool is_default = profile == "default";
        const Daemon first(home, is_default ? Arguments{} : Arguments{"--profile", profile});
        ASSERT_EQ(
            http_post(first.port(), "/api/0/buckets/b", R"({"type":"t","client":"c","hostname":"h"})").status,
            200);
        const std::filesystem::path database =
            is_default ? home.server_dir() / "sqlite.db"
                       : home.local_app_data() / ("horalog-" + profile) / "hl-server" / "sqlite.db";
        const std::filesystem::path renamed =
            home.local_app_data() / "horalog-work" / "hl-server" / "sqlite.db";
        must(platform::create_folders(renamed.parent_path()));
        // Windows renames no database that SQLite holds open, so there the first one keeps its name.
        if (const auto moved = platform::rename_path(database, renamed); !moved) {
            GTEST_SKIP() << moved.error().text();
        }

        const Outcome second = run_refused(home, free_port(), {"--profile", "work"});
        EXPECT_EQ(second.exit_code, 1U);
        EXPECT_EQ(second.err,
                  fmt::format("Error: database {} is in use by another Horalog server\n", renamed));
        EXPECT_EQ(http_get(first.port(), "/api/0/buckets/b").status, 200);
    }
}

// The first one's migration failed, so it serves the copy under the roaming application data; once the cause
// is gone, the next one's migration would set that copy aside.
TEST(DesktopDaemon, ASecondOneLeavesTheFolderThatTheFirstOneCouldNotMigrateWhereItIs) {
    const TempHome home;
    const std::filesystem::path roaming = home.roaming_app_data() / "horalog" / "hl-server";
    put_history(roaming / "sqlite.db", {1});
    put_file(roaming / "damaged.db", std::string("SQLite format 3\0", 16) + std::string(100'000, 'x'));
    Daemon first(home);
    ASSERT_EQ(http_get(first.port(), "/api/0/buckets/window/events/count").body, "1");
    must(platform::remove_file(roaming / "damaged.db"));

    const Outcome second = run_refused(home, free_port());
    EXPECT_EQ(second.exit_code, 1U);
    EXPECT_EQ(second.err,
              fmt::format("Error: database {} is in use by another Horalog server\n", roaming / "sqlite.db"));
    EXPECT_THAT(entries_named(roaming.parent_path(), "hl-server"), testing::ElementsAre(roaming));
    EXPECT_FALSE(platform::path_exists(home.server_dir() / "sqlite.db"));
    const auto written = http_post(first.port(), "/api/0/buckets/window/events",
                                   R"([{"timestamp": "1970-01-01T00:00:02Z", "duration": 0, "data": {}}])");
    EXPECT_EQ(written.status, 200);
    EXPECT_EQ(first.stop().exit_code, 0U);
    EXPECT_EQ(history_in(roaming / "sqlite.db"), (History{1, 2}));
}

// A line break in the file must not end the message on standard error and begin a line that reads as a record
// of the log.
TEST(DesktopDaemon, KeepsTextFromTheServersFileOnTheLineOfItsMessage) {
    const std::string forged = R"(x\r\n[2026-01-01 00:00:00][ERROR][forged] FORGED)";
    const std::pair<std::string, std::string> cases[] = {
        {fmt::format("address = \"{}\"", forged), "Error: cannot listen on x\\r\\n[2026-01-01 00:00:00]"},
        {fmt::format("[custom_static]\n\"{}\" = \"missing\"", forged),
         "Error: cannot serve /pages/x\\r\\n[2026-01-01 00:00:00]"},
    };
    for (const auto& [text, message] : cases) {
        const TempHome home;
        put_file(home.server_dir() / "config.toml", text);
        const Outcome outcome = run_daemon(home, free_port());
        EXPECT_EQ(outcome.exit_code, 1U) << text;
        EXPECT_THAT(outcome.err, StartsWith(message));
        EXPECT_EQ(std::ranges::count(outcome.err, '\n'), 1) << outcome.err;
        for (const std::string& log : {outcome.err, log_of(home)}) {
            EXPECT_THAT(log, Not(HasSubstr("\n[2026-01-01 00:00:00][ERROR][forged]")));
        }
    }
}

// The user believes that a key guards the server: each key that is not read is named, never its value.
// Started at login, the server has no console and the log is all there is, also without --verbose.
TEST(DesktopDaemon, SaysThatAKeyWhereNoneIsReadLeavesTheServerOpen) {
    const std::tuple<Arguments, const char*, const char*> cases[] = {
        {{}, "[auth]\napikey = \"s3cr3t\"\n", "auth.apikey"},
        {{"--verbose"}, "[auth]\napikey = \"s3cr3t\"\n", "auth.apikey"},
        // A key added at the end of a file whose last table is another one, or under a table of its own.
        {{}, "[custom_static]\napi_key = \"s3cr3t\"\n", "custom_static.api_key"},
        {{}, "[server.auth]\napi_key = \"s3cr3t\"\n", "server.auth"},
    };
    for (const auto& [args, file, key] : cases) {
        const TempHome home;
        put_file(home.server_dir() / "config.toml", file);
        Daemon daemon(home, args);
        EXPECT_EQ(http_get(daemon.port(), "/api/0/buckets/").status, 200);
        const Outcome outcome = daemon.stop();
        const std::string named = fmt::format("The key `{}` in ", key);
        for (const std::string& said : {outcome.err, log_of(home)}) {
            EXPECT_THAT(said, HasSubstr(named)) << file;
            EXPECT_THAT(said, HasSubstr("No API key is in force")) << file;
            EXPECT_THAT(said, Not(HasSubstr("s3cr3t"))) << file;
        }
        EXPECT_THAT(outcome.err, StartsWith("Warning: " + named));
    }
}

// A setting that another program or an older version wrote may hold rules that do not load: the server then
// stores what they were meant to keep out, and the user must hear of it without --verbose.
TEST(DesktopDaemon, SaysThatStoredPrivacyRulesThatDoNotLoadLeaveNoneInForce) {
    const TempHome home;
    const std::filesystem::path database = home.server_dir() / "sqlite.db";
    Daemon daemon(home);
    constexpr const char* kMissingField = R"([{"enabled":true,"pattern":"secret","action":"drop"}])";
    const std::string reason =
        R"(Drop rule with pattern "secret" is missing `field` — without a field path the pattern is never )"
        "evaluated";
    const HttpReply refused = http_post(daemon.port(), "/api/0/settings/privacy_filters", kMissingField);
    EXPECT_EQ(refused.status, 400);
    EXPECT_THAT(*refused.json().find("message")->as_string(), HasSubstr(reason));
    EXPECT_EQ(daemon.stop().err, "");
    {
        auto connection =
            must(datastore::sqlite::Connection::open(database, datastore::sqlite::Access::ReadWrite));
        must(connection.execute_batch(fmt::format(
            "INSERT INTO key_value VALUES ('settings.privacy_filters', '{}', 0)", kMissingField)));
    }

    daemon.start();
    const Outcome outcome = daemon.stop();
    const std::string warning =
        "No privacy rules are in force: Failed to parse privacy_filters setting: " + reason;
    EXPECT_THAT(outcome.err, StartsWith("Warning: " + warning));
    const std::string log = log_of(home);
    const std::size_t at = log.find(warning);
    ASSERT_NE(at, std::string::npos) << log;
    const std::size_t line = log.rfind('\n', at) + 1;
    EXPECT_THAT(log.substr(line, at - line), HasSubstr("WARN"));
}

// A stored event that cannot be read is left out of every answer; the log is where the user learns why, also
// without --verbose.
TEST(DesktopDaemon, SaysInItsLogThatAnEventItCannotReadIsLeftOut) {
    const TempHome home;
    Daemon daemon(home);
    ASSERT_EQ(
        http_post(daemon.port(), "/api/0/buckets/b", R"({"type":"t","client":"c","hostname":"h"})").status,
        200);
    ASSERT_EQ(http_post(daemon.port(), "/api/0/buckets/b/events",
                        R"([{"timestamp":"2024-03-05T10:00:00Z","duration":1,"data":{"n":1}},)"
                        R"({"timestamp":"2024-03-05T11:00:00Z","duration":1,"data":{"n":2}}])")
                  .status,
              200);
    daemon.stop();
    {
        auto connection = must(datastore::sqlite::Connection::open(home.server_dir() / "sqlite.db",
                                                                   datastore::sqlite::Access::ReadWrite));
        must(connection.execute_batch("UPDATE events SET data = 'not json' WHERE data LIKE '%2%'"));
    }

    daemon.start();
    const std::string events = http_get(daemon.port(), "/api/0/buckets/b/events").body;
    EXPECT_THAT(events, HasSubstr(R"("n":1)"));
    EXPECT_THAT(events, Not(HasSubstr(R"("n":2)")));
    daemon.stop();
    EXPECT_THAT(log_of(home), HasSubstr("WARN\x1b[0m][hl_datastore::datastore] Corrupt event in bucket b: "));
}

TEST(DesktopDaemon, ListensOnTheUsersPortWhateverTheServersFileSays) {
    const TempHome home;
    const std::uint16_t port = free_port();
    put_file(home.server_dir() / "config.toml", fmt::format("port = {}", free_port()));
    put_file(home.desktop_config(),
             fmt::format("port = {}\ndiscovery_paths = []\n"
                         "autostart = {{ enabled = false, minimized = false, modules = [] }}",
                         port));
    Program program(home.command("hl-desktop", {"--daemon"}));
    EXPECT_TRUE(eventually([&] { return answers(port); }));
    EXPECT_EQ(program.stop().exit_code, 0U);
}

}  // namespace
}  // namespace hl::test
