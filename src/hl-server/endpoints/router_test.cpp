#include "hl-server/endpoints/fixture_test.h"

namespace hl::server {
namespace {

TEST(Router, TakesPathsWithAnySlashesAndBodiesOfTheirOwnTypeOnly) {
    const TestServer server;
    EXPECT_EQ(server.get("/buckets"), "200 {}");
    EXPECT_EQ(server.get("//%62uckets//"), "200 {}");
    EXPECT_EQ(server.get("%2Fbuckets"), "404 Not Found");
    EXPECT_EQ(server.remove("/buckets"), "404 Not Found");
    EXPECT_EQ(summary(server.send({"HEAD", "/api/0/buckets"})), "200");
    EXPECT_EQ(summary(server.send({.target = "/nothing"})), "404 404 Not Found\n");

    EXPECT_EQ(server.post("/settings/a", "1", "Application/JSON; charset=utf-8"), "201");
    EXPECT_EQ(server.post("/settings/a", "1", "text/plain"), "404 Not Found");
}

TEST(Router, SaysWhatIsWrongWithABody) {
    const test::LogCapture log;
    const TestServer server;
    const std::pair<std::string, std::string> cases[] = {
        {"", "400 Bad Request: parse error: "},
        {std::string(kBucketJson) + "x", "400 Bad Request: parse error: trailing characters"},
        {"\"\xFF\"", "400 Bad Request: i/o error: "},
        {"5", "422 Unprocessable Entity: parse error: "},
        {R"({"type":"t"})", "422 Unprocessable Entity: parse error: missing field `client`"},
    };
    for (const auto& [body, answer] : cases) EXPECT_THAT(server.post("/buckets/b", body), StartsWith(answer));
    EXPECT_EQ(log.count("WARN hl_server::endpoints::bucket::_: Data guard `ApiJson < Bucket >` failed: "),
              5U);
    EXPECT_EQ(server.get("/buckets"), "200 {}");
}

TEST(Router, RefusesABodyBeyondTheLimitWithoutWaitingForIt) {
    const TestServer server;
    const auto reply = server.send(
        {"POST", "/api/0/import", {{"Content-Type", "application/json"}, {"Content-Length", "1000000001"}}});
    EXPECT_EQ(reply.status, 413);
}

TEST(Router, AnswersAFailureOfTheDatastoreWithItsText) {
    const TestServer server;
    server.store().close();
    EXPECT_THAT(server.get("/buckets"), StartsWith("500 "));
    EXPECT_THAT(server.get("/export"), StartsWith("500 "));
}

}  // namespace
}  // namespace hl::server
