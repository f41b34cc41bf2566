#include "hl-server/endpoints/fixture_test.h"

namespace hl::server {
namespace {

TEST(EventReads, SelectClipCountAndExplainWhatTheyRefuse) {
    const TestServer server(memory_store({bucket_with("b", "0..10 a | 10..20 b")}));
    const std::string all = "200 " + events_json("#2 10..20 b | #1 0..10 a");
    const std::pair<std::string, std::string> cases[] = {
        {"b/events", all},
        {"b/events?limit=-1", all},
        {"b/events?limit=18446744073709551615", all},
        {"b/events?limit=0", "200 []"},
        {"b/events?start=1970-01-01T02:00:12%2B02:00&end=1970-01-01T00:00:15Z",
         "200 " + events_json("#2 12..15 b")},
        {"b/events/count", "200 2"},
        {"b/events/count?end=1970-01-01T00:00:09Z", "200 1"},
        {"b/events/+1?start=nonsense", "200 " + event_json("#1 0..10 a")},
        {"b/events?start=&end=x",
         "400 Failed to parse starttime, datetime needs to be in rfc3339 format: premature end of input"},
        {"b/events/count?end=2262-04-12T00:00:00Z",
         "400 endtime 2262-04-12T00:00:00Z is outside the supported range (1677-2262)"},
        {"b/events/-3", "404 The requested event '-3' does not exist in bucket 'b'"},
        {"b/events/12abc", "422 Unprocessable Entity"},
        {"x/events?limit=0", "404 The requested bucket 'x' does not exist"},
    };
    for (const auto& [target, answer] : cases) EXPECT_EQ(server.get("/buckets/" + target), answer) << target;
}

TEST(EventReads, AllEventsComeWithTheirLengthAndAReadThatFailsPartWayIsAnError) {
    const datastore::DatabaseFile file;
    // More than memory keeps, and fewer.
    file.create({bucket_with("b", datastore::bulky_events(3000))});
    {
        const TestServer server(file.open());
        const std::pair<std::string, datastore::EventSelection> reads[] = {{"", {}},
                                                                           {"?limit=30", {.limit = 30}}};
        for (const auto& [query, selection] : reads) {
            const std::string all =
                json::to_text(must(server.store().get_events("b", selection)), serialize_event_list);
            const test::HttpReply reply = server.send({.target = "/api/0/buckets/b/events" + query});
            EXPECT_EQ(reply.body, all) << query;
            EXPECT_EQ(reply.header("Content-Length"), std::to_string(all.size()));
            EXPECT_EQ(reply.header("Content-Type"), "application/json");
        }
    }
    file.damage_events();
    const TestServer server(file.open());
    EXPECT_EQ(server.get("/buckets/b/events?limit=-1"),
              "500 Failed to read events in bucket b: database disk image is malformed");
    EXPECT_EQ(server.get("/buckets/b/events?limit=2000"),
              "500 Failed to read events in bucket b: database disk image is malformed");
}

// The frequent small reads of watchers and the dashboard work while no temporary file can be made.
TEST(EventReads, ASmallReadNeedsNoTemporaryFile) {
    const datastore::DatabaseFile file;
    file.create({bucket_with("b", datastore::bulky_events(3000))});
    const TestServer server(file.open());
    const std::string last =
        json::to_text(must(server.store().get_events("b", {.limit = 1})), serialize_event_list);

    const test::LogCapture log;
    const datastore::NoTemporaryFolder none;
    EXPECT_EQ(server.get("/buckets/b/events?limit=1"), "200 " + last);
    // The folder is named in the answer and in the log, as nothing else points the user to it.
    const std::string failure =
        fmt::format("Failed to create staging file: {}", test::error_of(platform::File::temporary()));
    EXPECT_THAT(failure, HasSubstr(none.folder()));
    EXPECT_EQ(server.get("/buckets/b/events"), "500 " + failure);
    EXPECT_EQ(log.count("ERROR hl_datastore::datastore: " + failure), 1);
}

}  // namespace
}  // namespace hl::server
