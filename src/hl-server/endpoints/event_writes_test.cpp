/*
 * Runs the event writes over HTTP against a real server, then looks into its store to see what
 * they left behind. A new fixture for each test provides one bucket, "b", with two events. Answers
 * are compared as a status and a body or error message in one string. Within a test the requests
 * build on each other, so their order matters for the ids and contents expected later.
 */
#include "hl-server/endpoints/fixture_test.h"

namespace hl::server {
namespace {

constexpr const char* kNoBucket = "404 The requested bucket 'x' does not exist";

struct EventWrites : testing::Test {
    // The events get the ids #1 (0..10 a) and #2 (10..20 b), which the tests below refer to.
    const TestServer server{memory_store({bucket_with("b", "0..10 a | 10..20 b")})};

    // Reads the store directly instead of through a route. The latest event comes first.
    [[nodiscard]] std::string stored() const { return events_in(server.store(), "b"); }
};

TEST_F(EventWrites, CreateStoresAllOrNothing) {
    // The second event lasts 40.5 - 42 = -1.5 s. The valid first one must not be stored either,
    // which the final listing confirms.
    EXPECT_EQ(server.post("/buckets/b/events", events_json("30..30 c | 42..40.5 d")),
              "400 Invalid event: duration must be non-negative, got -1.5s");
    // The duration is -0.4 ms, which the message cuts to 0. Bucket x does not exist, but durations
    // are judged first.
    EXPECT_EQ(server.post("/buckets/x/events", events_json("1..0.9996")),
              "400 Invalid event: duration must be non-negative, got 0s");
    EXPECT_THAT(server.post("/buckets/b/events", R"([{"timestamp":"3000-01-01T00:00:00Z","data":{}}])"),
                StartsWith("400 "));
    EXPECT_EQ(server.post("/buckets/b/events", "[]"), "200 []");
    EXPECT_EQ(server.post("/buckets/x/events", "[]"), kNoBucket);

    // The event without an id gets the next one, #3, while #1 is replaced: 0..10 a becomes 1..2 d.
    EXPECT_EQ(server.post("/buckets/b/events", events_json("30..30 c | #1 1..2 d")),
              "200 " + events_json("#3 30..30 c | #1 1..2 d"));
    EXPECT_EQ(stored(), "#3 30..30 c | #2 10..20 b | #1 1..2 d");
}

TEST_F(EventWrites, AHeartbeatNeedsAPulsetimeAndMergesWithinIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"b/heartbeat", "422 Unprocessable Entity"},
        {"b/heartbeat?pulsetime=soon", "422 Unprocessable Entity"},
        // Only a finite number is a span of time; the query values are judged before the bucket.
        {"x/heartbeat?pulsetime=nan", "422 Unprocessable Entity"},
        {"x/heartbeat?pulsetime=-nan", "422 Unprocessable Entity"},
        {"x/heartbeat?pulsetime=inf", "422 Unprocessable Entity"},
        {"x/heartbeat?pulsetime=-inf", "422 Unprocessable Entity"},
        {"x/heartbeat?pulsetime=Infinity", "422 Unprocessable Entity"},
        {"x/heartbeat?pulsetime=1e999", "422 Unprocessable Entity"},
        {"x/heartbeat?pulsetime=0x10", "422 Unprocessable Entity"},
        {"x/heartbeat?pulsetime=6e1", kNoBucket},
        {"x/heartbeat?pulsetime=-1", "400 Invalid pulsetime: must be non-negative, got -1"},
        {"x/heartbeat?pulsetime=0", kNoBucket},
        {"b/heartbeat?pulsetime=2.5&pulsetime=0", "200 " + event_json("#2 10..22 b")},
    };
    for (const auto& [target, answer] : cases) {
        // The last case merges because the first of its two pulsetimes counts: the gap from 20 to
        // 22 is 2 s, within 2.5 but not within 0.
        EXPECT_EQ(server.post("/buckets/" + target, event_json("22..22 b")), answer) << target;
    }
    EXPECT_EQ(stored(), "#2 10..22 b | #1 0..10 a");
}

TEST_F(EventWrites, DeletingPassesOverIdsThatAreNotThere) {
    EXPECT_EQ(server.remove("/buckets/b/events/7"), "200");
    EXPECT_EQ(server.remove("/buckets/b/events/one"), "422 Unprocessable Entity");
    EXPECT_EQ(server.remove("/buckets/x/events/1"), kNoBucket);
    // The repeated 2 counts once and the unknown 7 not at all.
    EXPECT_EQ(server.post("/buckets/b/events/delete", R"({"ids":[2,2,7]})"), "200 1");
    EXPECT_EQ(stored(), "#1 0..10 a");
    EXPECT_EQ(server.remove("/buckets/b/events/1"), "200");
    EXPECT_EQ(stored(), "");
}

TEST_F(EventWrites, ABulkDeleteChecksItsRequest) {
    // A list of the one id 7, repeated. Bucket b has no such event, so a list that is accepted
    // deletes 0.
    const auto ids = [](std::size_t count) {
        return json::to_text(json::Object{{"ids", json::Array(count, 7)}});
    };
    EXPECT_EQ(server.post("/buckets/b/events/delete", ids(10'000)), "200 0");
    // The size is judged before the bucket, hence 413 and not 404.
    EXPECT_EQ(server.post("/buckets/x/events/delete", ids(10'001)),
              "413 Too many ids in bulk delete request: 10001 (max 10000)");
    EXPECT_EQ(server.post("/buckets/x/events/delete", ids(0)), kNoBucket);
    // Text that is not JSON is a 400, whereas valid JSON without the ids is a 422.
    EXPECT_EQ(server.post("/buckets/b/events/delete", "{"), "400 Bad Request");
    EXPECT_EQ(server.post("/buckets/b/events/delete", "{}"), "422 Unprocessable Entity");
}

}  // namespace
}  // namespace hl::server
