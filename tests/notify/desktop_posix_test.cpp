// What the program needs of a POSIX desktop: its notifications, its time zone and its pipes.
#include "hl-base/text.h"
#include "notify/fixtures_test.h"
#include "support/fake_server.h"

namespace hl::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// Unlike the usual session bus, it starts no service by itself.
constexpr const char* kBusConfig = R"(<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>)";

// A display, a message bus and a notification daemon that prints what it shows.
class NotificationDesktop {
public:
    // Each step needs the one before it: the display picks its number, the bus its address, and
    // dunst is started with both. Xvfb prints only the number, so a line `5` becomes `:5`.
    NotificationDesktop() {
        const std::string display = ":" + std::string(trim(display_.wait_for_line("")));
        must(platform::write_file(folder_ / "bus.conf", kBusConfig));
        bus_.emplace(platform::Command{"/usr/bin/dbus-daemon",
                                       {"--nofork", "--print-address", "--config-file=bus.conf"},
                                       {},
                                       folder_.path()});
        // The bus chooses its own socket under /tmp, so the address has to be read from what it
        // prints. WAYLAND_DISPLAY is given no value, to keep dunst on the X display even when the
        // tests run in a Wayland session.
        environment_ = {{"DBUS_SESSION_BUS_ADDRESS", std::string(trim(bus_->wait_for_line(",guid=")))},
                        {"DISPLAY", display},
                        {"WAYLAND_DISPLAY", std::nullopt}};

        // With full markup dunst would interpret tags in a body, which is what makes a test of
        // escaping meaningful.
        must(platform::write_file(folder_ / "dunstrc", "[global]\nmarkup = full\n"));
        dunst_.emplace(platform::Command{
            "/usr/bin/dunst", {"-print", "-config", "dunstrc"}, environment_, folder_.path()});
        // The bus starts no service on demand, so a notification sent before dunst has registered
        // would find nobody to take it.
        if (!eventually([this] { return takes_notifications(); })) throw std::runtime_error(dunst_->err());
    }

    // On request they remove their sockets.
    ~NotificationDesktop() {
        // In reverse order of starting, since dunst is a client of both the bus and the display.
        dunst_.reset();
        bus_->stop();
        display_.stop();
    }

    [[nodiscard]] const EnvironmentChanges& environment() const { return environment_; }

    // The daemon's account of the next notification, and of all before it.
    [[nodiscard]] std::string next_shown() {
        // Waits for the first id line on the first call, for the second on the second, and so on.
        // Each call therefore needs one more notification to have been sent.
        dunst_->wait_for_line("\tid: ", ++shown_);
        return dunst_->out();
    }

private:
    [[nodiscard]] bool takes_notifications() const {
        // Only a running notification daemon can answer this call; until then dbus-send exits with
        // an error. It finds the private bus through environment_, which must be filled in by now.
        const Arguments ask{"--print-reply", "--dest=org.freedesktop.Notifications",
                            "/org/freedesktop/Notifications",
                            "org.freedesktop.Notifications.GetServerInformation"};
        return run({"/usr/bin/dbus-send", ask, environment_}).exit_code == 0;
    }

    // Declared first so that it outlives the programs that work in it.
    TempDir folder_;
    // It picks a free display and prints its number when it is ready. Its complaints about those in use are
    // dropped, but the stream stays open, or it would seem to have ended.
    Program display_{{"/bin/sh", {"-c", "exec Xvfb -displayfd 1 -nolisten tcp -noreset 3>&2 2>/dev/null"}}};
    // These two are optional because they can start only after the constructor has written their
    // config files and learnt what the program before them printed.
    std::optional<Program> bus_;
    std::optional<Program> dunst_;
    EnvironmentChanges environment_;
    std::size_t shown_ = 0;
};

http::Response an_hour_of_work(const SeenRequest& request) {
    if (request.line.ends_with("/query")) {
        return json_reply(R"([{"cat_events":[{"duration":3600,"data":{"$category":["Work"]}}]}])");
    }
    // Must come before the test for "/settings/", which the path of this setting contains too; the
    // notifier would otherwise get null and count as switched off.
    if (request.line.ends_with("/hl-notify")) return json_reply(R"({"enabled":true})");
    if (contains(request.line, "/settings/")) return json_reply("null");
    return json_reply(R"({"hostname":"h","version":"v","testing":true,"device_id":"d"})");
}

TEST(Toast, ShowsACheckinOnTheDesktop) {
    NotificationDesktop desktop;
    const TempHome home;
    const Daemon daemon(home);
    record_days(daemon.port());
    write_notify_config(home, "enabled = true");

    const Outcome outcome = run(notify_command(home, daemon.port(), {"checkin"}, desktop.environment()));
    ASSERT_EQ(outcome.exit_code, 0U) << outcome.err;
    // Without -o the check-in goes to the desktop and leaves stdout empty.
    EXPECT_EQ(outcome.out, "");
    const std::string shown = desktop.next_shown();
    EXPECT_THAT(
        shown, HasSubstr(fmt::format("appname: 'Horalog'\n\tsummary: 'Time today'\n\tbody: '{}'", kSummary)));
    EXPECT_THAT(shown, HasSubstr("timeout: 5000\n"));
}

TEST(Toast, ShowsWhatIsPostedAsTextAndNeverAsMarkup) {
    NotificationDesktop desktop;
    const TempHome home;
    const Daemon daemon(home);
    const std::uint16_t endpoint = free_port();
    write_notify_config(home, fmt::format("enabled = true\nhttp_port = {}", endpoint));
    Program service(notify_command(home, daemon.port(), {}, desktop.environment()));

    post_notification(endpoint, R"({"title":"a\u0000b","message":"<a href='x'>R&D</a>","sender":"me"})");
    EXPECT_THAT(desktop.next_shown(),
                HasSubstr("summary: 'a\uFFFDb (me)'\n\tbody: '&lt;a href='x'>R&amp;D&lt;/a>'"));
    EXPECT_EQ(service.stop().exit_code, 0U);
}

TEST(Toast, ThatNobodyCanShowIsAFailure) {
    // The server reports the notifier as enabled and has an hour of work to show, so the run gets
    // as far as the desktop, and no NotificationDesktop has been set up for it.
    const FakeServer server(an_hour_of_work);
    const TempHome home;
    const Outcome outcome = run(notify_command(home, server.port(), {"checkin"}));
    EXPECT_EQ(outcome.exit_code, 1U);
    EXPECT_THAT(outcome.err, HasSubstr("\nError: org.freedesktop.DBus.Error."));
}

// The program, started by a shell that first runs `redirection`.
platform::Command behind(std::string_view redirection, platform::Command command) {
    // After -c and its script, the shell takes the next argument as $0 and the rest as $@. The
    // program and its arguments so pass through without quoting, and exec puts the program in the
    // shell's own process, where stop and the exit code reach it. This must come before program is
    // overwritten below.
    command.arguments.insert(command.arguments.begin(),
                             {"-c", fmt::format(R"({} exec "$0" "$@")", redirection), command.program});
    command.program = "/bin/sh";
    return command;
}

// A pipe whose reader has gone, and no output at all.
constexpr const char* kLostOutputs[] = {"mkfifo pipe && exec 3<>pipe >pipe 3<&- &&", "exec >&- &&"};

TEST(NotifyOutput, ThatNobodyReadsIsAnErrorAndNotASignal) {
    const FakeServer server(an_hour_of_work);
    const TempHome home;
    // Opening a pipe only for writing blocks until it has a reader. Descriptor 3 therefore opens
    // it both ways first, and is closed once stdout is attached, which leaves no reader at all.
    for (const char* lost : kLostOutputs) {
        const Outcome outcome = run(behind(lost, notify_command(home, server.port(), {"-o", "checkin"})));
        // With the default action for SIGPIPE the process would be killed by the first case and
        // have no exit code of its own. Writing to a closed descriptor is a different error to the
        // system, yet both cases must end in the same message.
        EXPECT_EQ(outcome.exit_code, 1U) << lost;
        EXPECT_THAT(outcome.err, EndsWith("\nError: Broken pipe (os error 32)\n")) << lost;
    }
}

TEST(NotifyOutput, ThatNobodyReadsDoesNotStopTheService) {
    const FakeServer server(an_hour_of_work);
    const TempHome home;
    write_notify_config(home, "enabled = true");
    Program service(behind("exec >&- &&", notify_command(home, server.port(), {"--output-only"})));
    service.wait_for_line(
        "WARN hl_notify] Failed to send initial checkins: Broken pipe (os error 32) (continuing anyway)");
    // The exit code of an orderly stop shows that the service was still running after the failed
    // write.
    EXPECT_EQ(service.stop().exit_code, 0U);
}

TEST(NotifyDay, FollowsTheTimeZoneOfTheProcess) {
    const FakeServer server(an_hour_of_work);
    const TempHome home;
    // POSIX writes offsets with the sign reversed, so IST-5:30 is five and a half hours ahead of
    // UTC. The day asked for ends at 22:30 UTC, which is 04:00 on that clock.
    EXPECT_EQ(run(notify_command(home, server.port(), {"-o", "checkin"}, {{"TZ", "IST-5:30"}})).exit_code,
              0U);
    EXPECT_THAT(server.requests().back().body, EndsWith(R"(T22:30:00+00:00"]})"));
}

}  // namespace
}  // namespace hl::test
