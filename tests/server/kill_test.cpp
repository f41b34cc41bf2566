// What survives when the program is killed in the middle of writes.
#include <future>

#include "hl-base/channel.h"
#include "hl-datastore/sqlite.h"
#include "support/http.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::test {
namespace {

namespace sqlite = datastore::sqlite;

// The datastore commits once more than 100 events wait, after it has answered for the last of them.
constexpr std::int64_t kMostLost = 101;

// Stores event after event, each at the second of its number, until the server is gone. Gives the number
// after the last one that was answered.
std::int64_t write_until_killed(std::uint16_t port, const std::string& bucket, std::int64_t next,
                                Channel<bool>& answers) {
    try {
        for (HttpConnection connection(port);; ++next) {
            const std::string body = fmt::format(R"([{{"timestamp":"{}","data":{{}}}}])",
                                                 format_timestamp_json(Timestamp::from_unix_seconds(next)));
            const int status =
                connection.request({"POST", "/api/0/buckets/" + bucket + "/events", {}, body}).status;
            EXPECT_EQ(status, 200);
            answers.send(true);
        }
    } catch (const std::runtime_error&) {
        answers.close();
    }
    return next;
}

// The number of the bucket's events, which must be those from 0 on without a gap.
std::int64_t stored_count(std::uint16_t port, const std::string& bucket) {
    const json::Value reply = http_get(port, "/api/0/buckets/" + bucket + "/events").json();
    auto expected = static_cast<std::int64_t>(reply.as_array()->size());
    for (const json::Value& event : *reply.as_array()) {
        EXPECT_EQ(at(*event.find("timestamp")->as_string()).unix_seconds(), --expected);
    }
    return static_cast<std::int64_t>(reply.as_array()->size());
}

TEST(KilledServer, LosesNoMoreThanItsCommitPolicyAllows) {
    const TempHome home;
    Daemon daemon(home);
    const struct {
        std::string bucket;
        std::string type;
        std::int64_t may_lose;
        std::vector<int> answers_before_kill;
    } cases[] = {
        {"window", "currentwindow", kMostLost, {40, 101, 102, 250, 303}},
        {"stopwatch", "general.stopwatch", 0, {1, 2, 7}},  // each answer waits for its commit
    };
    for (const auto& each : cases) {
        const std::string bucket =
            fmt::format(R"({{"type":"{}","client":"test","hostname":"host"}})", each.type);
        ASSERT_EQ(http_post(daemon.port(), "/api/0/buckets/" + each.bucket, bucket).status, 200);
        std::int64_t stored = 0;
        for (const int count : each.answers_before_kill) {
            Channel<bool> answers;
            auto writer = std::async(std::launch::async, [&] {
                return write_until_killed(daemon.port(), each.bucket, stored, answers);
            });
            for (int i = 0; i < count; ++i) EXPECT_TRUE(answers.receive());
            daemon.kill();
            const std::int64_t answered = writer.get();

            daemon.start();
            const std::int64_t earlier = std::exchange(stored, stored_count(daemon.port(), each.bucket));
            EXPECT_GE(stored, std::max(earlier, answered - each.may_lose)) << each.bucket;
            EXPECT_LE(stored, answered + 1) << each.bucket;
        }
    }
    daemon.stop();
    auto database = must(sqlite::Connection::open(home.server_dir() / "sqlite.db", sqlite::Access::Create));
    EXPECT_EQ(must(database.query_value<std::string>("PRAGMA integrity_check")), "ok");
}

}  // namespace
}  // namespace hl::test
