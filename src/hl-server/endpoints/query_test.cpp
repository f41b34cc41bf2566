/*
 * Sends programs to a test server over a small store and compares status and body as one string.
 * Most caching tests first ask for a total, then add one second of events behind the cache's back
 * and ask again. An old total shows that the cache answered, and a total that includes the extra
 * second shows that the program ran anew. The last tests use SQLite triggers to make writes fail
 * partway or lose their transaction.
 */
#include "hl-server/endpoints/fixture_test.h"

namespace hl::server {
namespace {

// Contains the stored event 0..10 and the unnoticed one at 50..51. The second hour contains
// neither, so its total is 0.
constexpr const char* kFirstMinute = "1970-01-01T00:00:00Z/1970-01-01T00:01:00Z";
constexpr const char* kSecondHour = "1970-01-01T01:00:00Z/1970-01-01T02:00:00Z";
constexpr const char* kTotal = R"(RETURN = sum_durations(query_bucket("b"));)";

std::string ask(const TestServer& server, json::Array lines = {kTotal}, json::Array periods = {kFirstMinute},
                const std::string& target = "/query/") {
    return server.post(target, json::to_text(json::Object{{"timeperiods", std::move(periods)},
                                                          {"query", std::move(lines)}}));
}

datastore::DatastoreHandle ten_seconds() {
    return memory_store({bucket_with("b", "0..10 a")});
}

// The cache does not hear of this, so only a result that is worked out anew shows it.
void add_a_second_unnoticed(const TestServer& server) {
    // Writes straight to the store instead of through a route, so nothing is invalidated. A fresh
    // total rises from 10 to 11.
    must(server.store().insert_events("b", test::events_from("50..51 unnoticed")));
}

TEST(QueryRoute, AnswersForEachPeriodOrWithTheFirstFailure) {
    const TestServer server(ten_seconds());
    EXPECT_EQ(ask(server, {"# a comment", kTotal}, {kSecondHour, kFirstMinute}, "/query"), "200 [0.0,10.0]");
    // Without periods the program never runs, so its nonsense goes unseen.
    EXPECT_EQ(ask(server, {"nonsense"}, {}), "200 []");
    EXPECT_EQ(ask(server, {}), "400 EmptyQuery");
    // The first period yields a value, but the second divides by a total of 0, and that failure
    // replaces the whole answer.
    EXPECT_THAT(
        ask(server, {R"(RETURN = 1 / sum_durations(query_bucket("b"));)"}, {kFirstMinute, kSecondHour}),
        StartsWith("400 MathError(\""));
    EXPECT_THAT(ask(server, {"RETURN = flood;"}), StartsWith("500 "));
    server.store().close();
    EXPECT_THAT(ask(server), StartsWith("500 BucketQueryError("));
}

TEST(QueryRoute, TakesItsTimeBudgetFromTheConfiguration) {
    // A budget of 0 has run out by the first check, before any period is tried.
    EXPECT_EQ(
        ask(TestServer(ten_seconds(), {.query_timeout_secs = 0}), {kTotal}, {kFirstMinute, kSecondHour}),
        "503 query stopped before timeperiod 1 of 2: time budget exceeded");
    // With no periods the loop is skipped, so the check before the response is the one that
    // refuses.
    EXPECT_EQ(ask(TestServer(ten_seconds(), {.query_timeout_secs = 0}), {kTotal}, {}),
              "503 query stopped before building the response: time budget exceeded");
    // A deadline that overflowed into the past would give 503 here.
    EXPECT_EQ(ask(TestServer(ten_seconds(), {.query_timeout_secs = UINT64_MAX})), "200 [10.0]");
}

TEST(QueryRoute, CachesPastPeriodsUnlessTheRequestOrTheConfigurationDeclines) {
    const TestServer server(ten_seconds());
    // Shares the first server's store but not its cache setting, so both see the same events.
    const TestServer uncached(server.store(), {.query_cache = false});
    // The second period ends far in the future, so it is never cacheable and shows each change at
    // once.
    const json::Array periods{kFirstMinute, "1970-01-01T00:00:00Z/2200-01-01T00:00:00Z"};
    ASSERT_EQ(ask(server, {kTotal}, periods), "200 [10.0,10.0]");
    ASSERT_EQ(ask(uncached), "200 [10.0]");
    add_a_second_unnoticed(server);

    EXPECT_EQ(ask(server, {kTotal}, periods, "/query?cache=false"), "200 [11.0,11.0]");
    // Only the first total comes from the cache. "perhaps" does not decline it, and the open
    // period is worked out again.
    EXPECT_EQ(ask(server, {kTotal}, periods, "/query?cache=perhaps"), "200 [10.0,11.0]");
    EXPECT_EQ(ask(uncached), "200 [11.0]");
}

// A total of 10 means the cached result survived. Otherwise the unnoticed second appears too:
// adding 20..22 gives 10 + 1 + 2 = 13, and moving or deleting event 1 leaves just 1. The heartbeat
// with a pulsetime of 999 stretches the event at 50 up to 900, of which 10 seconds lie in the
// first minute, hence 20. Writes at 900 alone, or deleting an id that does not exist, leave the
// result cached.
TEST(QueryRoute, ForgetsAResultAfterJustThoseWritesThatCouldChangeIt) {
    const struct {
        std::string method, target, body;
        std::string total;  // 10 while the result is still the cached one
    } cases[] = {
        {"POST", "buckets/b/events", events_json("20..22 b"), "13.0"},
        {"POST", "buckets/b/events", events_json("#1 900..901 moved"), "1.0"},
        {"POST", "buckets/b/events", events_json("900..901 b"), "10.0"},
        {"POST", "buckets/b/heartbeat?pulsetime=999", event_json("900..900 unnoticed"), "20.0"},
        {"POST", "buckets/b/heartbeat?pulsetime=0", event_json("#1 900..901 moved"), "1.0"},
        {"POST", "buckets/b/heartbeat?pulsetime=0", event_json("900..901 b"), "10.0"},
        {"DELETE", "buckets/b/events/1", "", "1.0"},
        {"DELETE", "buckets/b/events/7", "", "10.0"},
        {"POST", "buckets/b/events/delete", R"({"ids":[1]})", "1.0"},
        {"POST", "buckets/new", kBucketJson, "11.0"},
        {"POST", "buckets/b", kBucketJson, "10.0"},
        {"DELETE", "buckets/other", "", "11.0"},
        {"POST", "import", R"({"buckets":{}})", "11.0"},
    };
    for (const auto& [method, target, body, total] : cases) {
        // A fresh store for each case, since every case changes it.
        const TestServer server(memory_store({bucket_with("b", "0..10 a"), bucket_with("other")}));
        ASSERT_EQ(ask(server), "200 [10.0]");
        add_a_second_unnoticed(server);
        EXPECT_LT(server.send({method, "/api/0/" + target, {}, body}).status, 400);
        EXPECT_EQ(ask(server), "200 [" + total + "]") << target << ' ' << body;
    }
}

// The program sets its own interval, so it reads the first minute while the request names the
// second hour. Under that key a write at 20..22 would not evict the result, so it must not be
// stored at all. The second answer is 10 + 2 = 12.
TEST(QueryRoute, DoesNotCacheWhatWasReadOutsideThePeriod) {
    const TestServer server(ten_seconds());
    const json::Array program{fmt::format(R"(TIMEINTERVAL = "{}";)", kFirstMinute), kTotal};
    ASSERT_EQ(ask(server, program, {kSecondHour}), "200 [10.0]");
    server.post("/buckets/b/events", events_json("20..22 b"));
    EXPECT_EQ(ask(server, program, {kSecondHour}), "200 [12.0]");
}

// A store in which SQLite meets an event with the data "poison" by `RAISE(reaction)`.
datastore::DatastoreHandle poisoned(const datastore::DatabaseFile& file, std::string_view reaction) {
    file.create({bucket_with("b", "0..10 a")});
    // In SQLite, FAIL stops the statement but keeps what came before it, while ROLLBACK undoes the
    // whole open transaction.
    file.execute(
        fmt::format("CREATE TRIGGER poison BEFORE INSERT ON events WHEN new.data LIKE '%poison%' "
                    "BEGIN SELECT RAISE({}, 'poisoned'); END",
                    reaction));
    return file.open();
}

TEST(QueryRoute, ForgetsAResultAfterAWriteThatFailedMidway) {
    const datastore::DatabaseFile file;
    const TestServer server(poisoned(file, "FAIL"));
    ASSERT_EQ(ask(server), "200 [10.0]");
    add_a_second_unnoticed(server);
    // The first event is stored before the second fails. It has no duration, so the total of 11
    // comes from the unnoticed second and proves that even a failed write evicts.
    ASSERT_THAT(server.post("/buckets/b/events", events_json("20..20 b | 30..30 poison")),
                StartsWith("500 "));
    EXPECT_EQ(ask(server), "200 [11.0]");
}

TEST(QueryRoute, ForgetsWhatALostTransactionHadShown) {
    const datastore::DatabaseFile file;
    const TestServer server(poisoned(file, "ROLLBACK"));
    server.post("/buckets/b/events", events_json("20..22 uncommitted"));
    ASSERT_EQ(ask(server), "200 [12.0]");
    // The rollback also takes the uncommitted event that the cached 12 had counted. This write's
    // own range lies outside the first minute, so evicting by range would leave the stale 12 in
    // place.
    ASSERT_THAT(server.post("/buckets/b/events", events_json("900..901 poison")), StartsWith("500 "));
    EXPECT_EQ(ask(server), "200 [10.0]");
}

}  // namespace
}  // namespace hl::server
