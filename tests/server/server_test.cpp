// The HTTP interface of the real program.
#include "support/history.h"
#include "support/http.h"
#include "support/program.h"

namespace hl::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

constexpr const char* kBucket = R"({"type":"currentwindow","client":"test","hostname":"!local"})";
// The period covers the whole day on which `heartbeat` places its events. The inner quotes stay
// escaped, since the query is a string within JSON.
constexpr const char* kTimeByApp = R"({"timeperiods":["2024-01-01T00:00:00Z/2024-01-02T00:00:00Z"],
    "query":["RETURN = merge_events_by_keys(query_bucket(\"window\"), [\"app\"]);"]})";

// Heartbeats carry the same data and a pulse time of 30 seconds, so one that comes at most 30
// seconds after the last extends that event instead of adding another. `second` must lie from 0 to
// 59, as it is written straight into the timestamp.
HttpReply heartbeat(std::uint16_t port, int second) {
    return http_post(
        port, "/api/0/buckets/window/heartbeat?pulsetime=30",
        fmt::format(R"({{"timestamp":"2024-01-01T09:00:{:02}Z","data":{{"app":"vim"}}}})", second));
}

TEST(Server, KeepsAWatchersDayAcrossARestart) {
    const TempHome home;
    Daemon daemon(home);
    const std::uint16_t port = daemon.port();
    ASSERT_EQ(http_post(port, "/api/0/buckets/window", kBucket).status, 200);
    ASSERT_EQ(http_post(port, "/api/0/settings/theme", R"("dark")").status, 201);
    // The gap of 20 seconds is within the pulse time, so the query below finds one event of 20
    // seconds.
    for (const int second : {0, 20}) ASSERT_EQ(heartbeat(port, second).status, 200);
    EXPECT_THAT(http_post(port, "/api/0/query", kTimeByApp).body, HasSubstr(R"("duration":20.0)"));
    const std::string info = http_get(port, "/api/0/info").body;
    EXPECT_THAT(info,
                HasSubstr(R"(","version":"v0.14.3","testing":false,"profile":"default","device_id":")"));

    daemon.restart();

    // Compares the whole reply, so the device id must also outlive the restart.
    EXPECT_EQ(http_get(port, "/api/0/info").body, info);
    EXPECT_EQ(http_get(port, "/api/0/settings").body, R"({"theme":"dark"})");
    // The bucket is still there, so creating it again changes nothing and gives 304 instead of
    // 200.
    EXPECT_EQ(http_post(port, "/api/0/buckets/window", kBucket).status, 304);
    // 25 seconds after the last heartbeat, which was sent before the restart. The stored event
    // must grow from 20 to 45 seconds and keep its id 1; a second event would mean that the merge
    // forgot it.
    ASSERT_EQ(heartbeat(port, 45).status, 200);
    EXPECT_EQ(http_get(port, "/api/0/buckets/window/events").body,
              R"([{"id":1,"timestamp":"2024-01-01T09:00:00Z","duration":45.0,"data":{"app":"vim"}}])");
    EXPECT_THAT(http_get(port, "/").body, HasSubstr("<title>"));
}

TEST(Server, StalledClientsAndALongQueryDelayNeitherAHeartbeatNorTheExit) {
    const TempHome home;
    Daemon daemon(home);
    ASSERT_EQ(http_post(daemon.port(), "/api/0/buckets/window", kBucket).status, 200);
    // Keeps the connections open to the end of the test, each with a request line that never gets
    // finished.
    std::vector<HttpConnection> stalled;
    for (int count = 0; count < 200; ++count) stalled.emplace_back(daemon.port()).send("POST /api/0/im");

    // Four hundred million statements: far more than the time that the exit is given.
    const std::string query = json::to_text(
        json::Object{{"timeperiods", json::Array(20'000, "2024-01-01T00:00:00Z/2200-01-01T00:00:00Z")},
                     {"query", json::Array(20'000, R"(RETURN = query_bucket_names();)")}});
    // The reply is never read, so the test goes on while the server is still at work on the query.
    HttpConnection asking(daemon.port());
    asking.send(
        fmt::format("POST /api/0/query HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                    "Content-Length: {}\r\n\r\n{}",
                    query.size(), query));
    // One second apart and so all merged, which is why a single event is expected in the database
    // after the exit.
    for (int second = 0; second < 50; ++second) ASSERT_EQ(heartbeat(daemon.port(), second).status, 200);

    EXPECT_EQ(daemon.stop().exit_code, 0U);
    EXPECT_EQ(history_in(home.server_dir() / "sqlite.db").size(), 1U);
}

TEST(Server, SaysSoWhenItCannotStageAnExport) {
    const TempHome home;
    // This folder is never created, so a file cannot be made in it. Both variables are set because
    // platforms differ in which one names the temporary folder.
    const std::string nowhere = platform::path_bytes(home.path() / "missing");
    const Daemon daemon(home, {}, {{"TMPDIR", nowhere}, {"TMP", nowhere}});
    ASSERT_EQ(http_post(daemon.port(), "/api/0/buckets/window", kBucket).status, 200);
    for (const auto& [target, kind] :
         {std::pair("/api/0/export", "export"), {"/api/0/buckets/window/export/csv", "CSV"}}) {
        const HttpReply reply = http_get(daemon.port(), target);
        EXPECT_EQ(reply.status, 500);
        // Only the beginning is compared, as the reason that follows comes from the system.
        EXPECT_THAT(reply.body,
                    StartsWith(fmt::format(R"({{"message":"Failed to create {} staging file: )", kind)));
    }
}

TEST(Server, DoesNotStartWithSettingsThatItCannotUse) {
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"address = 'localhost'", 1},
        {"custom_static = { docs = 'missing' }", 1},
        {"cors_regex = ['(']", 101},
    };
    for (const auto& [setting, exit_code] : cases) {
        // A fresh home for each case, so that one bad setting is tried at a time.
        const TempHome home;
        put_file(home.server_dir() / "config.toml", setting);
        // Run directly and not through `Daemon`, since the program is expected to end by itself
        // with an exit code.
        const auto command = home.command("hl-desktop", {"--daemon", "--port", std::to_string(free_port())});
        EXPECT_EQ(run(command).exit_code, exit_code) << setting;
    }
}

TEST(Server, AnswersARequestThatNamesItsHostOnceAndAsLoopback) {
    const TempHome home;
    const Daemon daemon(home);
    // The port in the header need not be the server's own. Two `Host` headers are refused in
    // either order, and even when both name localhost and differ only in the case of the header's
    // name.
    const std::pair<std::string, int> cases[] = {
        {"Host: localhost:1", 200},
        {"Host: evil.example", 400},
        {"Host: localhost\r\nHost: evil.example", 400},
        {"Host: evil.example\r\nHost: localhost", 400},
        {"Host: localhost\r\nhost: localhost", 400},
    };
    for (const auto& [hosts, status] : cases) {
        HttpConnection connection(daemon.port());
        // Sent as raw text, so that the headers arrive exactly as listed, duplicates included.
        connection.send(fmt::format("GET /api/0/info HTTP/1.1\r\n{}\r\n\r\n", hosts));
        EXPECT_EQ(connection.receive().status, status) << hosts;
    }
}

TEST(Server, LetsTheApiKeyReachNoLogAndNoErrorText) {
    const TempHome home;
    put_file(home.server_dir() / "config.toml", "[auth]\napi_key = 's3cret'\n");
    // Verbose output and tracing are both on, so that the search covers as much logged text as
    // possible.
    Daemon daemon(home, {"--verbose"}, {{"HL_TRACE", "1"}});
    // Each case puts the key in the target and ends at a different point: no authorization, a
    // foreign host, an unknown route, a body that is not JSON, and a target with a space in it.
    // The second gives 400 and not 401 although it lacks authorization, so the host is judged
    // first.
    const std::pair<HttpRequest, int> cases[] = {
        {{"GET", "/api/0/buckets?token=s3cret"}, 401},
        {{"GET", "/?token=s3cret", {{"Host", "evil.example"}}}, 400},
        {{"GET", "/api/0/nothing?token=s3cret", {{"Authorization", "Bearer s3cret"}}}, 404},
        {{"POST", "/api/0/query?token=s3cret", {{"Authorization", "Bearer s3cret"}}, "{"}, 400},
        {{"GET", "/not http?token=s3cret"}, 400},
    };
    std::string shown;
    for (const auto& [request, status] : cases) {
        const HttpReply reply = http_request(daemon.port(), request);
        EXPECT_EQ(reply.status, status) << request.target;
        shown += reply.body;
    }
    // Stopped before the log is read, so that the output and the log are complete.
    const Outcome outcome = daemon.stop();
    shown += outcome.out + outcome.err + must(platform::read_file(home.desktop_log()));
    // Shows that refusals do reach the collected text; without it, the next check would also pass
    // on empty output.
    EXPECT_THAT(shown, HasSubstr("Host header 'evil.example' not allowed"));
    EXPECT_THAT(shown, Not(HasSubstr("s3cret")));
}

}  // namespace
}  // namespace hl::test
