/*
 * Sends bucket requests to a test server and compares the status and body as one text. The bodies
 * of `on_host` carry an id and a device_id that the server is expected to override, with the id
 * from the path and, for "!local", its own device id.
 */
#include "hl-platform/host_name.h"
#include "hl-server/endpoints/fixture_test.h"

namespace hl::server {
namespace {

std::string on_host(std::string_view hostname) {
    return fmt::format(R"({{"id":"other","type":"t","client":"c","hostname":"{}","data":{{"device_id":1}}}})",
                       hostname);
}

TEST(BucketRoutes, CreateUnderThePathsIdListAndDelete) {
    const TestServer server;
    // The escaped slash stays within one path segment, so the id is "a b/c" and not two
    // parameters.
    EXPECT_EQ(server.post("/buckets/a%20b%2Fc", on_host("first")), "200");
    // The other hostname is not stored: the read below still finds "first".
    EXPECT_EQ(server.post("/buckets/a%20b%2Fc", on_host("second")), "304");
    EXPECT_THAT(server.get("/buckets/"), StartsWith(R"(200 {"a b/c":{"id":"a b/c",)"));
    EXPECT_THAT(server.get("/buckets/a%20b%2Fc"), HasSubstr(R"("hostname":"first")"));

    EXPECT_EQ(server.remove("/buckets/a%20b%2Fc"), "200");
    EXPECT_EQ(server.remove("/buckets/a%20b%2Fc"), "404 The requested bucket 'a b/c' does not exist");
    EXPECT_EQ(server.get("/buckets/%22"), "404 The requested bucket '\"' does not exist");
}

TEST(BucketRoutes, RefuseWhiteSpaceInTheHostNameOfANewBucketOnly) {
    const TestServer server(memory_store({bucket_with("old")}));
    // With its leading space, " !local" is not the reserved name, so it is refused like the
    // others.
    for (const std::string name : {"my pc", " !local", "a\u00A0b", "a\u3000"}) {
        EXPECT_EQ(server.post("/buckets/new", on_host(name)),
                  "400 Invalid hostname " + name + ": hostname may not contain whitespace");
    }
    EXPECT_EQ(server.post("/buckets/old", on_host("my pc")), "304");
    // U+200B, the zero width space, is not white space by Unicode's property, so the name is
    // accepted.
    EXPECT_EQ(server.post("/buckets/new", on_host("a\u200Bb")), "200");
}

TEST(BucketRoutes, FillInThisComputerForTheReservedHostName) {
    const TestServer server;
    ASSERT_EQ(server.post("/buckets/b", on_host("!local")), "200");
    const Bucket bucket = must(server.store().get_bucket("b"));
    EXPECT_EQ(bucket.hostname, platform::host_name());
    // The 1 that the body gave as device_id is gone.
    EXPECT_EQ(json::to_text(bucket.data), R"({"device_id":"device"})");
}

}  // namespace
}  // namespace hl::server
