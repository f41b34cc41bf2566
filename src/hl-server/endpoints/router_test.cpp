/*
 * Checks routing through a whole test server: how paths and media types select a route, what a bad
 * body is answered with, and how failures are logged. The logging tests capture the log and count
 * lines, since repeated failures of one kind are meant to leave a single line until a minute has
 * passed or the server reports what it held back.
 */
#include "hl-server/endpoints/answers.h"
#include "hl-server/endpoints/fixture_test.h"

namespace hl::server {
namespace {

TEST(Router, TakesPathsWithAnySlashesAndBodiesOfTheirOwnTypeOnly) {
    const TestServer server;
    EXPECT_EQ(server.get("/buckets"), "200 {}");
    // Empty segments are dropped and %62 is decoded to "b", so this is the same path as above.
    EXPECT_EQ(server.get("//%62uckets//"), "200 {}");
    // An encoded slash does not separate segments. It stays inside one, which then differs from
    // "buckets".
    EXPECT_EQ(server.get("%2Fbuckets"), "404 Not Found");
    // The path exists but not for this method, and the answer is still 404.
    EXPECT_EQ(server.remove("/buckets"), "404 Not Found");
    EXPECT_EQ(summary(server.send({"HEAD", "/api/0/buckets"})), "200");
    // Outside the API the answer is plain text instead of JSON.
    EXPECT_EQ(summary(server.send({.target = "/nothing"})), "404 404 Not Found\n");

    // Letter case and the charset parameter do not matter for the type, whereas another type finds
    // no route at all.
    EXPECT_EQ(server.post("/settings/a", "1", "Application/JSON; charset=utf-8"), "201");
    EXPECT_EQ(server.post("/settings/a", "1", "text/plain"), "404 Not Found");
}

TEST(Router, SaysWhatIsWrongWithABody) {
    const test::LogCapture log;
    const TestServer server;
    // Text that is not JSON gives 400, as does the byte FF, which is never valid in UTF-8. JSON
    // that parses but has the wrong shape, such as 5 or an object without `client`, gives 422.
    const std::pair<std::string, std::string> cases[] = {
        {"", "400 Bad Request: parse error: "},
        {std::string(kBucketJson) + "x", "400 Bad Request: parse error: trailing characters"},
        {"\"\xFF\"", "400 Bad Request: i/o error: "},
        {"5", "422 Unprocessable Entity: parse error: "},
        {R"({"type":"t"})", "422 Unprocessable Entity: parse error: missing field `client`"},
    };
    for (const auto& [body, answer] : cases) EXPECT_THAT(server.post("/buckets/b", body), StartsWith(answer));
    // One kind of line, however many requests: the first is logged and the rest wait for a minute to pass.
    EXPECT_EQ(log.count("WARN hl_server::endpoints::bucket::_: Data guard `ApiJson < Bucket >` failed: "),
              1U);
    // None of the refused bodies has created a bucket.
    EXPECT_EQ(server.get("/buckets"), "200 {}");
}

// A client that loops bad requests, each quoting a long text, must not fill the disk with lines about them.
TEST(Router, LogsFailedRequestsOnceAMinuteAndCutsWhatTheyQuote) {
    const test::LogCapture log;
    const TestServer server;
    // Far longer than the 500 characters that a log line may reach below, so a line that quoted it
    // whole would fail the test.
    const std::string long_name(5000, 'N');
    const std::string query =
        json::to_text(json::Object{{"timeperiods", json::Array{"2026-01-01T00:00:00Z/2026-01-02T00:00:00Z"}},
                                   {"query", json::Array{"RETURN = query_bucket(\"" + long_name + "\");"}}});
    // Each case fails at a different place and has its own kind of log line, so the limit must
    // hold for each kind separately.
    const struct {
        std::string target;
        std::string body;
        std::string answer;
        std::string line;
    } cases[] = {
        {"/settings/x", "{", "400 ",
         "WARN hl_server::endpoints::settings::_: Data guard `ApiJson < Value >` failed"},
        {"/query/", query, "400 BucketNotFound", "WARN hl_server::endpoints::query: Query failed after"},
        {"/buckets/b", R"({"type":"t","client":"c","hostname":"a b)" + long_name + R"("})",
         "400 Invalid hostname", "WARN hl_server::endpoints::bucket: Invalid hostname a bNNN"},
        {"/buckets/b/heartbeat", R"({"timestamp":"2026-01-01T00:00:00Z","duration":0,"data":{}})", "422 ",
         "Parameter `pulsetime` is missing"},
    };
    for (const auto& c : cases) {
        // The client gets the full answer all 50 times, and only the logging is held back.
        for (int i = 0; i < 50; ++i)
            EXPECT_THAT(server.post(c.target, c.body).substr(0, 100), StartsWith(c.answer)) << c.target;
        EXPECT_EQ(log.count(c.line), 1U) << c.line;
    }
    // Just the query and the hostname cases quote the long name, so two lines are cut.
    EXPECT_EQ(log.count("… (5"), 2U);
    // As a server that stops tells them.
    log_unlogged_request_failures();
    // Of 50 failures one was logged, which leaves 49, reported once for each case.
    EXPECT_EQ(log.count("49 more failed requests were not logged"), std::size(cases));
    for (const std::string& line : log.lines()) EXPECT_LT(line.size(), 500U) << line.substr(0, 500);
}

TEST(Router, RefusesABodyBeyondTheLimitWithoutWaitingForIt) {
    const TestServer server;
    // The header declares one byte more than the limit and no body follows, so the refusal has to
    // come from the declared length alone.
    const auto reply = server.send(
        {"POST", "/api/0/import", {{"Content-Type", "application/json"}, {"Content-Length", "1000000001"}}});
    EXPECT_EQ(reply.status, 413);
}

TEST(Router, AnswersAFailureOfTheDatastoreWithItsText) {
    const TestServer server;
    // With the store closed, both routes fail in the datastore and not in routing, which gives 500
    // instead of 404.
    server.store().close();
    EXPECT_THAT(server.get("/buckets"), StartsWith("500 "));
    EXPECT_THAT(server.get("/export"), StartsWith("500 "));
}

}  // namespace
}  // namespace hl::server
