#include "hl-server/endpoints/fixture_test.h"
#include "hl-server/endpoints/staged_answer.h"
#include "support/log_capture.h"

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

// Part of a bucket is not the bucket: a query would show a shorter day as if it were whole, and an import
// that took that part for what is stored would store the rest a second time.
TEST(EventReads, AQueryOrAnImportThatRestsOnADamagedReadFails) {
    const datastore::DatabaseFile file;
    const std::vector<Event> stored = datastore::bulky_events(3000);
    file.create({bucket_with("b", stored)});
    file.damage_events();
    const TestServer server(file.open());
    constexpr std::string_view kFailure =
        "Failed to read events in bucket b: database disk image is malformed";

    const json::Object query{{"timeperiods", json::Array{"1970-01-01T00:00:00Z/1970-01-02T00:00:00Z"}},
                             {"query", json::Array{R"(RETURN = query_bucket("b");)"}}};
    // Cut, so that a whole answer does not flood the output.
    const std::string answer = server.post("/query/", json::to_text(query)).substr(0, 300);
    EXPECT_THAT(answer, StartsWith("500 BucketQueryError("));
    EXPECT_THAT(answer, HasSubstr(kFailure));

    const std::vector<Event> ends{stored.front(), stored.back()};
    const std::string document =
        fmt::format(R"({{"buckets":{{"b":{{"type":"t","client":"c","hostname":"h","events":{}}}}}}})",
                    json::to_text(ends, serialize_event_list));
    const std::string imported = server.post("/import", document).substr(0, 300);
    EXPECT_THAT(imported, StartsWith("500 Failed to fetch existing events for dedup in 'b': InternalError("));
    EXPECT_THAT(imported, HasSubstr(kFailure));
    server.store().close();
    EXPECT_EQ(file.number("SELECT count(*) FROM events"), 3000);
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

// Someone who closes the dashboard during a long read is no fault of ours, nor worth a line in the log.
TEST(EventReads, AClientThatHangsUpIsNoErrorOfTheServer) {
    const test::LogCapture log;
    platform::File staged = must(platform::File::temporary());
    must(staged.write_all(std::string(std::size_t{1} << 20, 'x')));
    must(staged.seek(0));
    const http::Response response = must(respond_staged(std::move(staged), kJsonType, "Events copy failed"));
    int sent = 0;
    EXPECT_FALSE(response.stream([&](std::string_view) -> Result<> {
        ++sent;
        return fail("Connection reset by peer");
    }));
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(log.count("Events copy failed"), 0U);
    EXPECT_EQ(log.count("ERROR"), 0U);
}

}  // namespace
}  // namespace hl::server
