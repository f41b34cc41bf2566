/*
 * Runs a daemon on puppets that follow a short script, and judges it by the runs the puppets
 * record and by the lines in its log. The puppets and the config have to be in place before the
 * daemon starts. Waiting for a log line is how a test learns that the daemon has got as far as a
 * certain step.
 */
#include "modules/modules_test.h"

#include "support/http.h"
#include "support/puppet.h"

namespace hl::test {
namespace {

using testing::ElementsAre;

TEST_F(Modules, TheDaemonStartsThoseConfiguredAndStopsThemBeforeItEnds) {
    const Puppet plain(folder / "hl-plain", "hang");
    const Puppet special(folder / "hl-special", "hang");
    const Puppet unlisted(folder / "hl-unlisted", "hang");
    configure(R"("hl-plain", { name = "hl-special", args = "--name 'Zoë B'" })");
    Daemon daemon(home);
    EXPECT_THAT(plain.wait_for_run().arguments, ElementsAre("--port", std::to_string(daemon.port())));
    EXPECT_THAT(special.wait_for_run().arguments, ElementsAre("--name", "Zoë B"));

    // The checks below do not retry, so the modules must be gone by the time the daemon has
    // exited. Their runs are on record by now, and wait_for_run still gives the pids.
    EXPECT_EQ(daemon.stop().exit_code, 0U);
    EXPECT_FALSE(is_process_alive(plain.wait_for_run().pid));
    EXPECT_FALSE(is_process_alive(special.wait_for_run().pid));
    EXPECT_TRUE(unlisted.runs().empty());
    EXPECT_FALSE(contains(log(), "crashed"));
}

TEST_F(Modules, NoneOutlivesADaemonThatIsKilled) {
    const Puppet module(folder / "hl-a", "hang");
    configure("'hl-a'");
    Daemon daemon(home);
    // Taken while the module runs, since the daemon is about to go without an orderly stop. The
    // module may end a little later than the daemon, hence the retries below.
    const std::uint32_t pid = module.wait_for_run().pid;
    kill_process_alone(daemon.program().id());
    daemon.program().wait();
    EXPECT_TRUE(eventually([&] { return !is_process_alive(pid); }));
}

TEST_F(Modules, ACrashingOneIsRestartedThreeTimesAndThenGivenUp) {
    const Puppet module(folder / "hl-a", "err out of luck\nexit 3");
    configure("'hl-a'");
    const Daemon daemon(home);
    ASSERT_TRUE(comes_to_log("hl-a: Couldn’t restart after several tries, so it was left stopped."));
    // The first start and three restarts make four runs. The log names a wait of 2 seconds before
    // the first retry and 8 before the third, so the message awaited above takes more than 10
    // seconds to come.
    EXPECT_EQ(module.runs().size(), 4U);
    for (const char* text :
         {"Module hl-a stderr: out of luck", "Module hl-a crashed (attempt 3 of 3); restarting in 8s",
          "hl-a: recovered and running again",
          "hl-a: Stopped unexpectedly. Restarting in 2 seconds…\nAutomatic retry 1 of 3",
          "hl-a: Couldn’t restart after several tries, so it was left stopped.\n\nOpen the Horalog"}) {
        EXPECT_THAT(log(), testing::HasSubstr(text));
    }
}

TEST_F(Modules, ACopyOfTheDaemonRunsAloneAndPrefersTheNotificationServiceBesideIt) {
    platform::Command command = home.command("hl-desktop");
    // The exchange points the command at a path inside the home and hands back the old one, from
    // which the program is then copied. That lets a puppet lie beside the daemon.
    const std::filesystem::path built =
        std::exchange(command.program, home.path() / command.program.filename());
    std::filesystem::copy_file(built, command.program);
    const Puppet beside(home.path() / "hl-notify", "out {\"title\":\"Hello\",\"message\":\"there\"}\nhang");
    const Puppet configured(folder / "hl-notify", "hang");
    configure("'hl-notify'");

    Daemon daemon(command);
    ASSERT_TRUE(comes_to_log("Skipping hl-notify autostart"));
    ASSERT_LT(http_post(daemon.port(), "/api/0/settings/hl-notify", R"({"enabled":true})").status, 300);
    // The first start skipped hl-notify because it was not enabled. The setting outlives the
    // restart, and the second start runs the puppet.
    daemon.restart();
    EXPECT_TRUE(comes_to_log("Notification (suppressed in daemon mode): Hello — there"));
    EXPECT_THAT(beside.wait_for_run().arguments,
                ElementsAre("--output-only", "--port", std::to_string(daemon.port())));
    EXPECT_TRUE(configured.runs().empty());
}

}  // namespace
}  // namespace hl::test
