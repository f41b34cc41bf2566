/*
 * Starts hl-sync as a user would, with options, environment and configuration files, and checks
 * exit codes, messages, logs and what reaches the server; one test runs the daemon's loop on a
 * thread of its own instead. Most tests share the fixture's laptop and folder, where a peer's
 * database placed beforehand shows whether a pass pulled. Refusals are checked twice over: by
 * their message, and by buckets and files that stayed as they were.
 */
#include <thread>

#include "hl-platform/local_time.h"
#include "hl-sync/daemon.h"
#include "support/log_capture.h"
#include "sync/device_test.h"

namespace hl::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// No server listens on the port given, so a program that asked it first would fail with another
// message than the one expected.
TEST(SyncStartUp, RefusesBadSettingsBeforeItAsksTheServer) {
    const TempHome home;
    const std::string folder = platform::path_bytes(home.path() / "shared");
    // The environment comes last so that the cases without one can leave it out. The path made
    // with "2/a.db" begins with the text of the sync folder but lies in a sibling, "shared2", so
    // comparing the paths as plain text would wrongly accept it.
    const struct {
        Arguments arguments;
        unsigned exit_code;
        const char* message;
        EnvironmentChanges environment;
    } cases[] = {
        {{"--profile", "Work", "list"}, 101, "Invalid profile name: profile name must be lowercase"},
        {{"--sync-dir", "shared", "list"}, 1, "Error: \"Sync dir must be absolute\"\n"},
        {{"list"}, 1, "Error: \"Sync dir must be absolute\"\n", {{"HL_SYNC_DIR", "shared"}}},
        {{"dedupe"}, 1, "Error: \"Sync dir must be absolute\"\n", {{"HL_SYNC_DIR", "shared"}}},
        {{"--sync-dir", folder, "sync", "--sync-db", "a.db"},
         1,
         "Error: \"Sync db path must be absolute\"\n"},
        {{"--sync-dir", folder, "daemon", "--sync-db", folder + "2/a.db"},
         1,
         "must be in sync directory\"\n"},
        {{"--sync-dir", folder, "daemon", "--sync-db", folder + "/nobody/sync.db"},
         1,
         "Error: \"Sync db path does not exist: "},
        // Taken for no file, it would send the pass to whichever server listens on the default port.
        {{"--config", folder + "/config.toml", "status"},
         1,
         "shared/config.toml given with --config does not exist\"\n"},
    };
    // Taken by copy, because the cases are const and the port is inserted in front of each one's
    // arguments.
    for (auto [arguments, exit_code, message, environment] : cases) {
        arguments.insert(arguments.begin(), {"--port", std::to_string(free_port())});
        const Outcome outcome = run(home.command("hl-sync", arguments, environment));
        EXPECT_EQ(outcome.exit_code, exit_code) << message;
        EXPECT_THAT(outcome.err, HasSubstr(message));
    }
}

// Each of these reaches only this computer, whose server then wants the key of its file.
TEST(SyncStartUp, SendsTheKeyToEveryFormOfTheLoopback) {
    const TempHome home;
    // Each pair holds the host as the user writes it and the address on which the fake server
    // listens.
    const std::pair<const char*, const char*> hosts[] = {
        {"127.1", "127.0.0.1"}, {"127.0.0.01", "127.0.0.1"}, {"[::1]", "::1"}, {"::1", "::1"}};
    for (const auto& [host, address] : hosts) expect_key_sent(home, host, address);
}

TEST(SyncLog, ARunAddsToTheLogOfTheSecondInWhichItStarts) {
    const TempHome home;
    // The profile "work" given to the run below is what puts its logs in the folder
    // "horalog-work".
    const fs::path folder = home.local_app_data() / "horalog-work" / "Logs" / "hl-sync";
    // Whichever second the run starts in, an earlier run of that second has left its log.
    const Timestamp now = Timestamp::now();
    // One log for each of the next 60 seconds, since the run's exact start cannot be known. A run
    // that started later than that would find no log of its second.
    constexpr int kSeconds = 60;
    for (int ahead = 0; ahead < kSeconds; ++ahead) {
        const std::string stamp =
            platform::format_local_time("%Y-%m-%dT%H-%M-%S%z", now + std::chrono::seconds(ahead));
        put_file(folder / ("hl-sync_" + stamp + ".log"), "earlier run\n");
    }
    EXPECT_EQ(
        run(home.command("hl-sync", {"--port", std::to_string(free_port()), "--profile", "work", "status"}))
            .exit_code,
        0U);

    std::vector<std::string> grown;
    const std::vector<fs::path> logs = must(platform::list_folder(folder));
    for (const fs::path& log : logs) {
        const std::string text = must(platform::read_file(log));
        // A log that still reads as it was written here was not touched by the run.
        if (text != "earlier run\n") grown.push_back(text);
    }
    // No 61st file may appear: the run had to use a log that was already there.
    EXPECT_EQ(logs.size(), std::size_t{kSeconds});
    // Stops the test here if no log grew, as the next lines read the first element.
    ASSERT_EQ(grown.size(), 1U);
    // The earlier text has to stay in front, so the log was appended to and not started anew.
    EXPECT_THAT(grown[0], StartsWith("earlier run\n["));
    EXPECT_THAT(grown[0], HasSubstr("][INFO][hl_sync]: Running hl-sync with profile 'work'\n"));
}

using SyncProgram = SharedFolder;

TEST_F(SyncProgram, NeverSwapsASyncDirThatIsNotUnicodeForTheDefault) {
    // Built from the home directly, because the device's own command would add a valid --sync-dir.
    // The three bytes appended encode a surrogate, which UTF-8 does not allow.
    const Outcome outcome = run(laptop.home().command(
        "hl-sync", {"--port", std::to_string(laptop.server().port()), "--sync-dir",
                    platform::path_bytes(shared) + "\xED\xA0\x80", "sync", "--mode", "push"}));
    EXPECT_THAT(outcome.err, StartsWith("Error: \"Sync database path is not valid UTF-8: "));
    // The folder a run would fall back on must not have been created either.
    EXPECT_FALSE(platform::path_exists(laptop.home().path() / "HoralogSync"));
}

TEST_F(SyncProgram, FailsEveryPassNarrowedToASyncDbThatIsNotThere) {
    put_history(shared / "peer" / "sync.db", {1});
    put_file(shared / "notes.txt", "not a database");
    // Databases that a pass would pass over: beside the device folders, a level further down, in a folder
    // that belongs to the replicating tool, and this device's own.
    put_history(shared / "copy.db", {1});
    put_history(shared / "host" / "peer" / "sync.db", {1});
    // Not a database by content either, but the refusal expected for it is about its place.
    put_file(shared / "garbage.db", std::string(100, '\x5a'));
    put_history(shared / ".stversions" / "sync.db", {1});
    put_history(laptop.staging(), {1});
    // Kept byte for byte, to show at the end that no push wrote to it.
    const std::string staged = must(platform::read_file(laptop.staging()));
    const char* const not_in_device_folder =
        "Sync db path is not in a device folder of the sync directory (<sync dir>/<device id>/<name>.db), "
        "where a pass reads: ";
    const struct {
        fs::path named;
        const char* refusal;
    } cases[] = {
        {shared / "nobody" / "sync.db", "Sync db path does not exist: "},
        {shared / "peer", "Sync db path is not a file: "},
        {shared, "Sync db path is not a file: "},
        {shared / "notes.txt", "Sync db path is not a database: "},
        {shared / "copy.db", not_in_device_folder},
        {shared / "host" / "peer" / "sync.db", not_in_device_folder},
        {shared / "garbage.db", not_in_device_folder},
        {shared / ".stversions" / "sync.db", not_in_device_folder},
        {laptop.staging(),
         "Sync db path is a database of this device (laptop), which a pass does not pull: "},
    };
    // Each of the nine paths is tried in three modes, 27 runs in all. Push is among them although
    // it pulls nothing, since a wrong --sync-db has to stop it too.
    for (const auto& [named, refusal] : cases) {
        const std::string error = "Error: " + quoted_text(refusal + platform::path_display(named)) + "\n";
        for (const char* mode : {"pull", "both", "push"}) {
            const Outcome outcome =
                run(laptop.command({"sync", "--mode", mode, "--sync-db", platform::path_bytes(named)}));
            EXPECT_EQ(outcome.exit_code, 1U) << mode << " " << refusal;
            // The whole error output is compared, so nothing else may be printed there.
            EXPECT_EQ(outcome.err, error) << mode;
        }
    }
    // No pass ran: the server has pulled nothing, and nothing was pushed.
    EXPECT_EQ(laptop.buckets(), std::vector<std::string>());
    EXPECT_EQ(must(platform::read_file(laptop.staging())), staged);

    // The same option with a proper path works, so it was the paths above that caused the
    // refusals.
    laptop.hl_sync(
        {"sync", "--mode", "pull", "--sync-db", platform::path_bytes(shared / "peer" / "sync.db")});
    EXPECT_THAT(laptop.buckets(), ElementsAre("window-synced-from-host"));
}

TEST_F(SyncProgram, FailsAPassNarrowedToASyncDbThatItCannotRead) {
    const fs::path empty = shared / "peer" / "empty.db";
    const fs::path other_schema = shared / "peer" / "other.db";
    // SQLite takes a file of zero bytes for a valid database without tables. So this one opens and
    // fails only for want of the expected tables, and the next can be filled by run_sql.
    put_file(empty);
    put_file(other_schema);
    run_sql(other_schema, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x');");
    for (const fs::path& named : {empty, other_schema}) {
        for (const char* mode : {"pull", "both"}) {
            const Outcome outcome =
                run(laptop.command({"sync", "--mode", mode, "--sync-db", platform::path_bytes(named)}));
            EXPECT_EQ(outcome.exit_code, 1U) << mode << " " << named;
            // The message is quoted, with its path, up to the reason that follows.
            const std::string quoted =
                quoted_text("Sync db path is not a database that this version can read: " +
                            platform::path_display(named) + ": ");
            EXPECT_THAT(outcome.err, HasSubstr("Error: " + quoted.substr(0, quoted.size() - 1))) << mode;
        }
    }
    EXPECT_EQ(laptop.buckets(), std::vector<std::string>());
}

TEST_F(SyncProgram, ListsEveryStoreWithItsCounts) {
    laptop.record("own", {span(0, 1)});
    put_history(shared / "peer" / "sync.db", {1, 2});
    std::string listing;
    const Outcome outcome = run(laptop.command({"list"}));
    EXPECT_EQ(outcome.exit_code, 0U) << outcome.err;
    // A store that is closed at the end of a run is no worker that lost its handle.
    EXPECT_THAT(outcome.out + outcome.err, Not(HasSubstr("ERROR")));
    // Keeps the messages of one log source and cuts each to 28 characters. That is just the length
    // of "Creating new database file: " and of "Buckets in HlClient(baseurl=", so the path and the
    // port, which differ from run to run, fall away.
    for (const std::string_view line : split(outcome.out, "\n")) {
        const std::vector<std::string_view> parts = split(line, "[hl_sync::sync]: ");
        if (parts.size() == 2 && !contains(line, "Found remotes"))
            listing += brief(parts[1].substr(0, 28)) + "\n";
    }
    // The first store is the device's own staging database, just created and still empty; the
    // second is the peer's with its two events.
    EXPECT_EQ(listing,
              "Creating new database file: \n"
              "Buckets in HlClient(baseurl=\n - own\n   eventcount: 1\n"
              "Buckets in Datastore():\n"
              "Buckets in Datastore():\n - window\n   eventcount: 2\n");
}

TEST_F(SyncProgram, TheDaemonOnlyPushesUntilItsConfigurationSaysOtherwise) {
    laptop.record("own", {span(0, 1)});
    put_history(shared / "peer" / "sync.db", {1});
    // Runs the daemon until its first pass is done and returns its output. While it sleeps it
    // holds the lock, so a second sync is refused, whereas status still works. It must be stopped
    // before the next call, or the new daemon would be refused as well.
    const auto run_one_pass = [&] {
        Program daemon(laptop.command({}));
        daemon.wait_for_line("Sync pass done, sleeping for 5 minutes");
        EXPECT_EQ(run(laptop.command({"sync"})).err, "Error: \"Another instance is already running\"\n");
        EXPECT_THAT(laptop.hl_sync({"status"}), HasSubstr("\npushed:\n  own  +"));
        const Outcome outcome = daemon.stop();
        EXPECT_EQ(outcome.exit_code, 0U);
        EXPECT_THAT(outcome.out, HasSubstr("Termination signal received, shutting down."));
        return outcome.out;
    };
    EXPECT_THAT(run_one_pass(), HasSubstr("(pull=false) -> daemon mode: push"));
    // The peer's database was there all along, so its missing bucket shows that this daemon did
    // not pull.
    EXPECT_THAT(laptop.buckets(), ElementsAre("own"));

    put_file(laptop.home().app_dir() / "hl-sync" / "config.toml", "daemon.pull = true");
    EXPECT_THAT(run_one_pass(), HasSubstr("(pull=true) -> daemon mode: both"));
    EXPECT_THAT(laptop.buckets(), ElementsAre("own", "window-synced-from-host"));
}

TEST_F(SyncProgram, TheDaemonRepeatsItsPassUntilOneFails) {
    // The loop runs inside this process, so the process itself needs the environment that a child
    // would be given.
    const ScopedEnvironment here(laptop.home().environment());
    const LogCapture log;
    const auto client = must(client::HlClient::create("127.0.0.1", laptop.server().port(), "test", {}));
    // Nothing is ever sent on this channel, so only a failing pass can end the loop.
    sync::StopChannel stop;
    Result<> outcome;
    std::thread loop([&] {
        // A pause of one millisecond replaces the daemon's five minutes, so that passes follow
        // each other at once.
        outcome = run_daemon_loop(client, sync::SyncSpec{.path = shared}, sync::SyncMode::Push, stop,
                                  std::chrono::milliseconds(1));
    });
    EXPECT_TRUE(log.wait_for("Sync pass done"));
    // The bucket is created after the first pass has ended, so a log line that counts it can only
    // come from a later pass.
    laptop.record("later", {});
    EXPECT_TRUE(log.wait_for("across 1 bucket(s)"));
    laptop.server().stop();
    // The thread writes the outcome, so it has to be joined before the outcome is read.
    loop.join();
    EXPECT_EQ(log.count("ERROR hl_sync: Error during sync cycle: " + error_of(outcome)), 1U);
}

TEST_F(SyncProgram, TheApiKeyOpensTheServerAndIsNeverShown) {
    const std::string key = "k3y-of-the-server";
    const std::string config = "[auth]\napi_key = \"" + key + "\"\n";
    Device guarded("guarded", shared, config);
    put_history(shared / "peer" / "sync.db", {1});

    std::string shown;
    // Collects the output of each run at the most detailed log level, so that one search at the
    // end covers them all.
    const auto exit_code_of = [&](const Arguments& arguments) {
        const Outcome outcome = run(guarded.command(arguments, {{"LOG_LEVEL", "trace"}}));
        shown += outcome.out + outcome.err;
        return outcome.exit_code;
    };
    for (const Arguments& command :
         {Arguments{"sync", "--mode", "both"}, {"list"}, {"dedupe", "--dry-run"}}) {
        EXPECT_EQ(exit_code_of(command), 0U) << shown;
    }

    // No key, a wrong one, one that no header can hold, and one on a line that does not parse.
    const std::string other_config = platform::path_bytes(temp / "other.toml");
    // The replacement "\\n" puts a backslash and an n into the file, which TOML reads as a line
    // feed within the key. Removing the quotes leaves a bare word that is no TOML value.
    for (const std::string& text : {std::string(), replace_all(config, key, key + "2"),
                                    replace_all(config, key, key + "\\n"), replace_all(config, "\"", "")}) {
        put_file(temp / "other.toml", text);
        EXPECT_EQ(exit_code_of({"--config", other_config, "sync", "--mode", "both"}), 1U) << text;
    }
    guarded.server().stop();
    // With the server gone the daemon fails, while status reports that and succeeds.
    EXPECT_EQ(exit_code_of({"daemon"}), 1U);
    EXPECT_EQ(exit_code_of({"status"}), 0U);

    for (const fs::path& log : must(platform::list_folder(guarded.home().app_dir() / "Logs" / "hl-sync"))) {
        shown += must(platform::read_file(log));
    }
    // Shows that refused requests were really made and their output collected; on an empty text
    // the next check would pass for nothing. As the wrong key contains the right one, that check
    // covers both.
    EXPECT_THAT(shown, HasSubstr("401 Unauthorized"));
    EXPECT_THAT(shown, Not(HasSubstr(key)));
}

}  // namespace
}  // namespace hl::test
