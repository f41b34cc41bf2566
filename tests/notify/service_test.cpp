/*
 * Runs the real notification service as a child process and judges it by its output lines, its
 * exit code, its log and its lease file. The tests take it through a full life beside a daemon, a
 * stop while its requests hang, a stop while no server answers, and a start by the desktop. They
 * wait for a certain line or request before they act, so that the service is known to have reached
 * the state in question. After a stop the lease must be gone.
 */
#include "hl-base/channel.h"
#include "hl-base/scope_exit.h"
#include "hl-base/text.h"
#include "notify/fixtures_test.h"
#include "support/fake_server.h"

namespace hl::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

std::filesystem::path lease_in(const TempHome& home) {
    return home.app_dir() / "hl-notify" / "lease.json";
}

TEST(NotifyService, SummarisesTakesPostsReportsAndStopsInOrder) {
    const TempHome home;
    const Daemon daemon(home);
    record_days(daemon.port());
    const std::uint16_t endpoint = free_port();
    write_notify_config(home, fmt::format("enabled = true\nhttp_port = {}", endpoint));

    Program service(notify_command(home, daemon.port(), {"--output-only"}));
    // The summary is compared in its JSON form, quoted and with its line break escaped, because
    // each notification is printed as one line.
    EXPECT_THAT(service.wait_for_line(R"("title":"Time yesterday")"), HasSubstr(json::to_text(kSummary)));
    service.wait_for_line(R"("title":"Time today")");
    // The lease names the process that holds it, here the running service.
    EXPECT_THAT(must(platform::read_file(lease_in(home))),
                HasSubstr(fmt::format(R"("pid": {},)", service.id())));

    post_notification(endpoint, R"({"title":"Backup done","message":"42 files","sender":"backup"})");
    EXPECT_THAT(service.wait_for_line(R"("title":"Backup done")"),
                HasSubstr(R"("42 files","sender":"backup")"));
    const std::string bank = R"({"title":"Your bank","message":"log in at once"})";
    // The body is well formed, so the 403 can only come from the headers: a foreign `Origin` in
    // one round, a foreign `Host` with the right port in the other.
    for (const auto& headers : {std::map<std::string, std::string>{{"Origin", "https://evil.example"}},
                                {{"Host", "evil.example:" + std::to_string(endpoint)}}}) {
        const HttpReply refused = http_request(endpoint, {"POST", "/notify", headers, bank});
        EXPECT_EQ(std::tie(refused.status, refused.body), std::tuple(403, "Forbidden"));
    }
    // Looks like a log record of its own. It is sent after a line break or a NUL in each field, to
    // see whether it can begin a new line in the log or on stderr.
    const std::string forged = "[2025-01-01 00:00:00 ERROR hl_notify] forged";
    // The raw string keeps the backslashes, so the service receives JSON escapes and decodes them
    // to a real CR, LF and NUL.
    EXPECT_EQ(http_post(endpoint, "/notify",
                        fmt::format(R"({{"title":"Hi\r\n{}","message":"\u0000{}","sender":"x\n{}"}})", forged,
                                    forged, forged))
                  .status,
              200);
    service.wait_for_line(R"("title":"Hi\r\n[2025)");

    const std::string status = fmt::format("/api/0/buckets/hl-notify_{}/events", platform::host_name());
    EXPECT_TRUE(
        eventually([&] { return contains(http_get(daemon.port(), status).body, R"("output_only":true)"); }));

    // The first service still holds the lease, so a second `start` in the same home must fail.
    const Outcome second = run(notify_command(home, daemon.port(), {"start"}));
    EXPECT_EQ(second.exit_code, 1U);
    EXPECT_THAT(second.err,
                EndsWith("\nError: Failed to create client: Another instance is already running\n"));
    // A one-time `checkin` runs beside the service, and must not remove the lease of the service
    // when it ends.
    EXPECT_EQ(run(notify_command(home, daemon.port(), {"-o", "checkin"})).exit_code, 0U);
    EXPECT_TRUE(platform::path_exists(lease_in(home)));

    service.interrupt();
    const Outcome outcome = service.wait();
    EXPECT_EQ(outcome.exit_code, 0U);
    // Each of these may stand anywhere in the output; only the closing line has its place checked,
    // after the loop.
    for (const char* line :
         {"Received interrupt signal", "Hourly checkin thread stopped", "HTTP server thread stopped",
          "Notification worker thread stopped", "Threshold alerts monitoring stopped"}) {
        EXPECT_THAT(outcome.err, HasSubstr(line));
    }
    EXPECT_THAT(outcome.err, EndsWith("Shutdown complete\n"));
    EXPECT_FALSE(platform::path_exists(lease_in(home)));
    const std::string log =
        must(platform::read_file(home.app_dir() / "Logs" / "hl-notify" / "hl-notify.log"));
    // The text itself is expected in the log, but with its line breaks escaped, so that it stays
    // inside the record that reports it.
    EXPECT_THAT(log, HasSubstr(R"(from "x\n[2025-01-01 00:00:00 ERROR hl_notify] forged": Hi\r\n[2025)"));
    for (const std::string& text : {log, outcome.err}) {
        EXPECT_FALSE(contains(text, "\n" + forged) || contains(text, "\r" + forged) ||
                     text.find('\0') != std::string::npos);
    }
}

TEST(NotifyService, StopsWhileItsRequestsHang) {
    // Nothing is ever sent on it, so a receive blocks until the channel is closed.
    Channel<int> never;
    const FakeServer server([&](const SeenRequest& request) {
        // Holds every POST, the queries among them, while GET requests are answered at once and
        // let the service get as far as querying.
        if (request.line.starts_with("POST")) std::ignore = never.receive();
        if (contains(request.line, "/settings/")) return json_reply(R"({"enabled":true})");
        return json_reply(R"({"hostname":"h","version":"v","testing":true,"device_id":"d"})");
    });
    // Declared after the server and so run before the server's destructor: the handlers blocked in
    // `receive` are let go first.
    const ScopeExit release([&] { never.close(); });
    const TempHome home;
    Program service(notify_command(home, server.port(), {"--output-only"}));
    // The fake server records a request before it answers, so a query seen here is one that the
    // service is still waiting for.
    ASSERT_TRUE(eventually([&] {
        return std::ranges::any_of(server.requests(),
                                   [](const auto& seen) { return seen.line.ends_with("/query"); });
    }));

    const Outcome outcome = service.stop();
    EXPECT_EQ(outcome.exit_code, 0U);
    EXPECT_THAT(outcome.err, EndsWith("Shutdown complete\n"));
    EXPECT_FALSE(platform::path_exists(lease_in(home)));
}

// The service may have been started before the server, and is then stopped before that one comes.
TEST(NotifyService, StopsWhileItWaitsForTheServer) {
    const TempHome home;
    const std::uint16_t nobody = free_port();
    // Both ways to stop must look the same from outside: exit code 0, the interrupt message and no
    // error. Each round starts a new service in the same home, which also needs the lease of the
    // round before to be gone.
    for (const bool by_interrupt : {true, false}) {
        Program service(notify_command(home, nobody, {"start"}));
        service.wait_for_line("Horalog server not ready (attempt 1/5)");
        if (by_interrupt) service.interrupt();
        const Outcome outcome = by_interrupt ? service.wait() : service.stop();
        EXPECT_EQ(outcome.exit_code, 0U) << by_interrupt;
        EXPECT_THAT(outcome.err, HasSubstr("Received interrupt signal")) << by_interrupt;
        EXPECT_THAT(outcome.err, Not(HasSubstr("Error:"))) << by_interrupt;
        EXPECT_FALSE(platform::path_exists(lease_in(home)));
    }
}

TEST(NotifyService, IsStartedByTheDesktopWhichTakesItsNotifications) {
    const TempHome home;
    // The daemon gets the folder of the service's program as its `PATH`, so that it can find it
    // there.
    Daemon daemon(home, {}, {{"PATH", platform::path_display(program_path("hl-notify").parent_path())}});
    record_days(daemon.port());
    // Stored before the restart, so that the daemon finds the service enabled when it comes up
    // again.
    ASSERT_LT(http_post(daemon.port(), "/api/0/settings/hl-notify", R"({"enabled":true})").status, 300);

    daemon.restart();
    // What the service sends stays within the record's line.
    EXPECT_TRUE(eventually([&] {
        return contains(
            must(platform::read_file(home.desktop_log())),
            "Notification (suppressed in daemon mode): Time today — " + replace_all(kSummary, "\n", "\\n"));
    }));
}

}  // namespace
}  // namespace hl::test
