// A disk that fills under the running server and is freed again.
#include "hl-platform/file_system.h"
#include "support/full_disk.h"
#include "support/http.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::test {
namespace {

using testing::HasSubstr;

HttpReply post_heartbeat(std::uint16_t port, int second) {
    return http_post(port, "/api/0/buckets/window/heartbeat?pulsetime=0", event_at(second));
}

HttpReply import_event(std::uint16_t port, int second) {
    return http_post(
        port, "/api/0/import",
        fmt::format(R"({{"buckets":{{"window":{{"id":"window","type":"currentwindow","client":"test",)"
                    R"("hostname":"host","created":"2024-01-01T00:00:00Z","events":[{}]}}}}}})",
                    event_at(second)));
}

// A bucket to write to, made while the disk has room.
void create_window_bucket(std::uint16_t port) {
    ASSERT_EQ(http_post(port, "/api/0/buckets/window",
                        R"({"type":"currentwindow","client":"test","hostname":"host"})")
                  .status,
              200);
}

// The disk fills at the size that the log has reached, so that the next commit cannot grow it.
void fill_disk(Daemon& daemon, const TempHome& home) {
    limit_file_size(daemon.program().id(), std::filesystem::file_size(home.server_dir() / "sqlite.db-wal"));
}

TEST(FullDisk, NoWriteIsAnsweredAsStoredThatIsThenLostUnsaid) {
    const TempHome home;
    Daemon daemon(home);
    const std::uint16_t port = daemon.port();
    ASSERT_NO_FATAL_FAILURE(create_window_bucket(port));
    int second = 0;
    int answered = 0;
    for (; second < 150; ++second) answered += post_event(port, second).status == 200 ? 1 : 0;
    ASSERT_EQ(answered, 150);

    fill_disk(daemon, home);
    // The batch that is open when the disk fills is answered before its commit fails: the cost of batching.
    int answered_while_full = 0;
    while (answered_while_full <= 101 && post_event(port, second++).status == 200) ++answered_while_full;
    ASSERT_LE(answered_while_full, 101);
    answered += answered_while_full;
    for (int i = 0; i < 50; ++i) {
        const auto writes = {post_event(port, second), post_heartbeat(port, second + 1),
                             import_event(port, second + 2)};
        second += 3;
        for (const HttpReply& write : writes) {
            ASSERT_EQ(write.status, 500) << write.body;
            ASSERT_THAT(write.body, HasSubstr("Failed to commit datastore transaction: "));
        }
    }

    limit_file_size(daemon.program().id(), std::nullopt);
    for (const int after = second + 20; second < after; ++second) {
        ASSERT_EQ(post_event(port, second).status, 200);
        ++answered;
    }
    const Outcome stopped = daemon.stop();
    EXPECT_EQ(stopped.exit_code, 1U);
    const std::string lost_text = kLostWrites;
    const std::size_t text_at = stopped.err.find(lost_text);
    ASSERT_NE(text_at, std::string::npos) << stopped.err;
    const std::string head = stopped.err.substr(0, text_at);
    ASSERT_TRUE(head.starts_with("Error: ")) << stopped.err;
    const int lost = std::stoi(head.substr(head.find(' ') + 1));
    EXPECT_GE(lost, answered_while_full);
    EXPECT_LE(lost, 101);
    EXPECT_THAT(must(platform::read_file(home.desktop_log())),
                HasSubstr(fmt::format("{}{}", lost, lost_text)));

    daemon.start();
    const json::Value stored = http_get(port, "/api/0/buckets/window/events").json();
    EXPECT_EQ(static_cast<int>(stored.as_array()->size()), answered - lost);
}

// The privacy rules decide what is stored from then on: a change of them holds though the disk fills, and the
// deletions and settings that a failed commit loses are told as lost events are.
TEST(FullDisk, APrivacyRuleHoldsAndLostDeletionsAndSettingsAreTold) {
    const TempHome home;
    Daemon daemon(home);
    const std::uint16_t port = daemon.port();
    ASSERT_NO_FATAL_FAILURE(create_window_bucket(port));
    ASSERT_EQ(
        http_post(port, "/api/0/buckets/watch", R"({"type":"general.stopwatch","client":"c","hostname":"h"})")
            .status,
        200);
    for (int second = 0; second < 150; ++second) ASSERT_EQ(post_event(port, second).status, 200);
    ASSERT_EQ(http_post(port, "/api/0/settings/privacy_filters",
                        R"([{"enabled":true,"field":"title","pattern":"bank","action":"drop"}])")
                  .status,
              201);
    for (int id = 1; id <= 3; ++id)
        ASSERT_EQ(http_delete(port, fmt::format("/api/0/buckets/window/events/{}", id)).status, 200);
    ASSERT_EQ(http_post(port, "/api/0/buckets/window/events/delete", R"({"ids":[4,5]})").body, "2");
    ASSERT_EQ(http_post(port, "/api/0/settings/x", "1").status, 201);

    fill_disk(daemon, home);
    const HttpReply stopwatch = http_post(port, "/api/0/buckets/watch/heartbeat?pulsetime=0", event_at(200));
    EXPECT_EQ(stopwatch.status, 500);
    EXPECT_THAT(stopwatch.body, HasSubstr("Failed to commit datastore transaction: "));
    limit_file_size(daemon.program().id(), std::nullopt);
    EXPECT_EQ(http_post(port, "/api/0/buckets/window/events",
                        R"([{"timestamp":"2024-01-01T00:00:00Z","data":{"title":"my bank 2"}}])")
                  .body,
              "[]");
    EXPECT_NE(http_get(port, "/api/0/settings/privacy_filters").body, "null");

    const Outcome stopped = daemon.stop();
    EXPECT_EQ(stopped.exit_code, 1U);
    EXPECT_THAT(stopped.err,
                HasSubstr("Error: 5 event deletions and 1 setting change were lost after they had "
                          "been answered as stored, since the database could not commit them"));
    daemon.start();
    EXPECT_EQ(http_get(port, "/api/0/buckets/window/events/count").body, "150");
    EXPECT_EQ(http_get(port, "/api/0/settings/x").body, "null");
}

// A disk that is still full at the stop keeps the last commit from closing the store as well.
TEST(FullDisk, AStopOnAFullDiskSaysBothThatTheStoreDidNotCloseAndHowManyWritesWereLost) {
    const TempHome home;
    Daemon daemon(home);
    const std::uint16_t port = daemon.port();
    ASSERT_NO_FATAL_FAILURE(create_window_bucket(port));
    int second = 0;
    for (; second < 20; ++second) ASSERT_EQ(post_event(port, second).status, 200);
    fill_disk(daemon, home);
    // Fewer than a batch: they wait for the commit that the stop makes.
    for (const int last = second + 5; second < last; ++second)
        ASSERT_EQ(post_event(port, second).status, 200);

    const Outcome stopped = daemon.stop();
    EXPECT_EQ(stopped.exit_code, 1U);
    EXPECT_THAT(stopped.err, HasSubstr("Error: Database shutdown did not finish: "));
    EXPECT_THAT(stopped.err, HasSubstr(kLostWrites));
}

}  // namespace
}  // namespace hl::test
