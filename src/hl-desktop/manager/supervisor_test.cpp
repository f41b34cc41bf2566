#include "hl-desktop/manager/supervisor.h"

#include "hl-platform/file_system.h"
#include "support/log_capture.h"
#include "support/program.h"
#include "support/puppet.h"
#include "support/results.h"

namespace hl::desktop {
namespace {

using namespace std::chrono_literals;
using message::Started;
using message::Stopped;
using message::ToggleModule;
using test::Puppet;
using testing::ElementsAre;
using testing::IsEmpty;

// Real processes, but the test delivers the messages and says what time it is.
class Supervision : public testing::Test, public FrontEnd {
protected:
    void TearDown() override {
        send(message::StopAll{});
        settle();
    }

    void show_module_states(const ModuleStates& shown) override { states = shown; }
    void show_module_alert(const std::string& name, const std::string& text) override {
        told.push_back(name + ": " + text);
    }
    void show_module_recovery(const std::string& name) override { told.push_back(name + " is back"); }
    void show_notification(const std::string& title, const std::string& text) override {
        told.push_back(title + '/' + text);
    }

    void start(std::vector<ModuleEntry> autostart = {}) {
        options.config.autostart.modules = std::move(autostart);
        supervisor.emplace(options, *this);
    }

    void send(const ModuleMessage& message) { supervisor->handle(message, now); }

    ModuleMessage deliver() {
        const ModuleMessage message = test::must(supervisor->inbox().receive_for(60s));
        send(message);
        return message;
    }

    template <class Message>
    Message deliver_until() {
        for (;;) {
            if (const ModuleMessage message = deliver(); std::holds_alternative<Message>(message)) {
                return std::get<Message>(message);
            }
        }
    }

    void settle() {
        while (supervisor->has_processes()) deliver();
    }

    void advance(std::chrono::milliseconds span) {
        now += span;
        supervisor->restart_due_modules(now);
    }

    // Lets a module that crashes at once use up its restarts.
    void crash_until_given_up() {
        for (settle(); supervisor->next_restart(); settle()) advance(8s);
    }

    test::TempDir folder;
    test::LogCapture log;
    std::vector<std::string> saved;
    bool datastore_works = true;
    ManagerOptions options{
        .module_dirs = {folder.path()},
        .save_autostart_change = [this](const std::string& name,
                                        bool on) { saved.push_back((on ? '+' : '-') + name); },
        .write_notify_enabled =
            [this](bool on) {
                if (datastore_works) saved.emplace_back(on ? "notify on" : "notify off");
                return datastore_works;
            },
    };
    Instant now;
    ModuleStates states;
    std::vector<std::string> told;
    std::optional<Supervisor> supervisor;
};

TEST_F(Supervision, ModulesGetTheirArgumentsOrElseAPortThatIsNotTheDefault) {
    const Puppet plain(folder / "hl-plain", "");
    const Puppet empty(folder / "hl-empty", "");
    const Puppet notify(folder / "hl-notify", "");
    options.config.module_args = {{"hl-empty", ""}, {"hl-notify", "-v"}};
    options.notify_enabled = true;
    for (const std::uint16_t port : {program::kDefaultPort, program::kTestingPort}) {
        options.port = port;
        start({{"hl-plain"}, {"hl-empty"}});
        settle();
    }
    EXPECT_THAT(plain.runs().at(0).arguments, IsEmpty());
    EXPECT_THAT(plain.runs().at(1).arguments, ElementsAre("--port", "5666"));
    EXPECT_THAT(empty.runs().at(1).arguments, IsEmpty());
    EXPECT_THAT(notify.runs().at(0).arguments, ElementsAre("--output-only", "-v"));
    EXPECT_THAT(notify.runs().at(1).arguments, ElementsAre("--output-only", "--port", "5666", "-v"));
    EXPECT_EQ(log.count("Module hl-plain exited successfully"), 2U);
    EXPECT_FALSE(supervisor->next_restart());
}

TEST_F(Supervision, ACrashingModuleIsRestartedAfterTwoFourAndEightSecondsAndThenGivenUp) {
    const Puppet module(folder / "hl-a", "exit 3");
    start({{"hl-a"}});
    std::vector<std::string> expected;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const std::chrono::seconds wait(1 << attempt);
        settle();
        advance(wait - 1ms);
        EXPECT_FALSE(supervisor->has_processes());
        advance(1ms);
        EXPECT_EQ(log.count(fmt::format("Module hl-a crashed (attempt {} of 3); restarting in {}s", attempt,
                                        wait.count())),
                  1U);
        expected.push_back(fmt::format(
            "hl-a: Stopped unexpectedly. Restarting in {} seconds…\nAutomatic retry {} of 3 — you "
            "don’t need to do anything yet.",
            wait.count(), attempt));
        expected.emplace_back("hl-a is back");
    }
    settle();
    expected.emplace_back(
        "hl-a: Couldn’t restart after several tries, so it was left stopped.\n\nOpen the Horalog tray menu "
        "and choose Open log folder, then check the log for “hl-a” for the error details.");
    EXPECT_EQ(told, expected);
    EXPECT_EQ(module.runs().size(), 4U);
    EXPECT_FALSE(supervisor->next_restart());
    EXPECT_EQ(states.run_states.at("hl-a"), false);
}

TEST_F(Supervision, AMinuteOfRunningOrAStartByHandBeginsANewSeries) {
    const Puppet module(folder / "hl-a", "exit 3");
    start({{"hl-a"}});
    for (const auto& [uptime, wait] : {std::pair{0s, 2s}, {59s, 4s}, {60s, 2s}}) {
        deliver_until<Started>();
        now += uptime;
        settle();
        EXPECT_EQ(supervisor->next_restart(), now + wait);
        advance(wait);
    }
    crash_until_given_up();
    told.clear();
    send(ToggleModule{"hl-a"});
    settle();
    EXPECT_THAT(told, ElementsAre(testing::HasSubstr("retry 1 of 3")));
}

TEST_F(Supervision, AStartByHandCallsOffTheRestart) {
    const Puppet module(folder / "hl-a", "exit 3");
    start({{"hl-a"}});
    settle();
    module.set_script("");
    send(ToggleModule{"hl-a"});
    settle();
    advance(2s);
    EXPECT_FALSE(supervisor->has_processes());
    EXPECT_EQ(log.count("Skipping automatic restart of hl-a: state changed during backoff"), 1U);
}

TEST_F(Supervision, AStopDuringTheWaitCallsOffTheRestart) {
    const Puppet notify(folder / "hl-notify", "exit 3");
    options.notify_enabled = true;
    start();
    settle();
    send(message::ToggleNotifications{});
    advance(2s);
    EXPECT_FALSE(supervisor->has_processes());
    EXPECT_EQ(notify.runs().size(), 1U);
    EXPECT_EQ(log.count("Skipping automatic restart of hl-notify: state changed during backoff"), 1U);
}

TEST_F(Supervision, StoppingAllLeavesNoRestartToWaitFor) {
    const Puppet module(folder / "hl-a", "exit 3");
    start({{"hl-a"}});
    settle();
    ASSERT_TRUE(supervisor->next_restart());
    send(message::StopAll{});
    EXPECT_FALSE(supervisor->next_restart());
}

TEST_F(Supervision, TheEndOfAFloodOfOutputIsKeptAndLogged) {
    const std::string flood(200'000, 'x');
    const Puppet module(folder / "hl-a", fmt::format("err {0}\nout {0}\nerr \xFF end\nexit 3", flood));
    start({{"hl-a"}});
    const auto stopped = deliver_until<Stopped>();
    EXPECT_TRUE(stopped.stdout_tail == flood.substr(0, 65'535) + '\n');
    EXPECT_TRUE(stopped.stderr_tail == flood.substr(0, 65'529) + "\n\xFF end\n");
    // On one line, so that the module's output cannot pass for records of the desktop's own.
    EXPECT_EQ(log.count("ERROR hl_desktop_lib::manager: Module hl-a stderr: " + flood.substr(0, 65'529) +
                        "\\n\uFFFD end\\n"),
              1U);
}

TEST_F(Supervision, AClickStartsOrStopsAModuleAndSavesTheChoice) {
    const Puppet module(folder / "hl-a", "hang");
    start();
    deliver_until<message::Init>();
    EXPECT_EQ(states.run_states, (RunStates{{"hl-a", std::nullopt}}));

    send(ToggleModule{"hl-a"});
    const std::uint32_t pid = deliver_until<Started>().pid;
    EXPECT_EQ(states.run_states.at("hl-a"), true);
    send(ToggleModule{"hl-a"});
    EXPECT_EQ(deliver_until<Stopped>().exit_code, 1U);
    EXPECT_FALSE(test::is_process_alive(pid));
    EXPECT_EQ(states.run_states.at("hl-a"), false);

    send(ToggleModule{"hl-unknown"});
    EXPECT_EQ(log.count("Ignoring tray click for unknown module hl-unknown"), 1U);
    EXPECT_THAT(saved, ElementsAre("+hl-a", "-hl-a"));
    EXPECT_THAT(told, IsEmpty());
    EXPECT_FALSE(supervisor->next_restart());
}

TEST_F(Supervision, AStartUnderWayIsNotDoubledAndCanBeStopped) {
    const Puppet module(folder / "hl-a", "hang");
    start({{"hl-a"}, {"hl-a"}});
    send(ToggleModule{"hl-a"});
    send(message::StopAll{});
    send(ToggleModule{"hl-a"});
    settle();
    EXPECT_EQ(log.count("Started module: hl-a"), 1U);
    EXPECT_THAT(told, IsEmpty());
}

TEST_F(Supervision, AModuleThatCannotBeStartedIsOnlyLoggedAndCanBeTriedAgain) {
    const Puppet module(folder / "hl-a", "");
    start({{"hl-missing"}});
    test::must(platform::rename_path(module.path(), folder / "away"));
    send(ToggleModule{"hl-a"});
    settle();
    EXPECT_EQ(log.count("Module hl-missing not found in PATH"), 1U);
    EXPECT_EQ(log.count("Failed to start module hl-a: "), 1U);
    EXPECT_EQ(states.run_states.at("hl-a"), std::nullopt);
    EXPECT_FALSE(supervisor->next_restart());

    test::must(platform::rename_path(folder / "away", module.path()));
    send(ToggleModule{"hl-a"});
    settle();
    EXPECT_EQ(module.runs().size(), 1U);
}

TEST_F(Supervision, TheNotificationSwitchIsStoredBeforeItTakesEffect) {
    const Puppet notify(folder / "hl-notify", "out {\"title\":\"T\",\"message\":\"M\"}\nhang");
    start();
    datastore_works = false;
    send(message::ToggleNotifications{});
    send(ToggleModule{"hl-notify"});
    EXPECT_FALSE(supervisor->has_processes());
    EXPECT_EQ(log.count("toggle aborted: datastore write failed; state unchanged"), 2U);

    datastore_works = true;
    send(message::ToggleNotifications{});
    deliver_until<message::Notification>();
    EXPECT_EQ(states, (ModuleStates{{{"hl-notify", true}}, true}));
    send(ToggleModule{"hl-notify"});
    settle();
    EXPECT_EQ(states, (ModuleStates{{{"hl-notify", false}}, false}));
    EXPECT_THAT(saved, ElementsAre("notify on", "notify off"));
    EXPECT_THAT(told, ElementsAre("T/M"));
}

TEST_F(Supervision, SwitchedOffAndOnAtOnceTheOldProcessIsNoCrashOfTheNew) {
    const Puppet notify(folder / "hl-notify", "hang");
    options.notify_enabled = true;
    start();
    const std::uint32_t old_pid = deliver_until<Started>().pid;
    send(message::ToggleNotifications{});
    // Held back, so that it is sure to arrive between the new start and its report.
    ModuleMessage old_end;
    while (!std::holds_alternative<Stopped>(old_end))
        old_end = test::must(supervisor->inbox().receive_for(60s));
    send(message::ToggleNotifications{});
    send(old_end);

    EXPECT_NE(deliver_until<Started>().pid, old_pid);
    EXPECT_EQ(states.run_states.at("hl-notify"), true);
    EXPECT_THAT(told, IsEmpty());
    EXPECT_FALSE(supervisor->next_restart());
}

TEST_F(Supervision, AnOlderNotificationServiceIsStartedAgainWithoutTheOption) {
    const std::string complaint = "if --output-only err Error: No such option: --output-only\n";
    const Puppet notify(folder / "hl-notify", "");
    options.notify_enabled = true;
    for (const auto& [script, runs] :
         {std::pair{complaint + "exit 1", 1U}, {"exit 2", 2U}, {complaint + "exit 2", 4U}}) {
        notify.set_script(script);
        start();
        settle();
        EXPECT_EQ(notify.runs().size(), runs) << script;
    }
    EXPECT_THAT(notify.runs().back().arguments, IsEmpty());
    EXPECT_EQ(log.count("Stopped module: hl-notify"), 3U);
}

}  // namespace
}  // namespace hl::desktop
