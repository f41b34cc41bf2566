#include "hl-server/endpoints/fixture_test.h"
#include "support/log_capture.h"

namespace hl::server {
namespace {

TEST(Settings, AreStoredCompactlyListedAndDeleted) {
    const TestServer server;
    must(server.store().set_key_value("internal", "1"));
    EXPECT_EQ(server.get("/settings"), "200 {}");
    EXPECT_EQ(server.post("/settings/x", R"({ "b": 1.0, "a": [1, 2] })"), "201");
    EXPECT_EQ(server.post("/settings/y%20z", "true"), "201");
    EXPECT_EQ(must(server.store().get_key_value("settings.x")), R"({"a":[1,2],"b":1.0})");
    EXPECT_EQ(server.get("/settings/"), R"(200 {"x":{"a":[1,2],"b":1.0},"y z":true})");

    EXPECT_EQ(server.get("/settings/y%20z"), "200 true");
    for (int round = 0; round < 2; ++round) EXPECT_EQ(server.remove("/settings/y%20z"), "200");
    EXPECT_EQ(server.get("/settings/y%20z"), "200 null");
}

TEST(Settings, RefuseALongNameAndReportADamagedValue) {
    const TestServer server;
    const std::string longest = "/settings/" + std::string(127, 'n');
    EXPECT_EQ(server.post(longest, "1"), "201");
    EXPECT_EQ(server.post(longest + "n", "1"), "400 Too long key");
    EXPECT_EQ(server.get(longest + "n"), "400 Too long key");

    must(server.store().set_key_value("settings.damaged", "{"));
    EXPECT_THAT(server.get("/settings/damaged"), StartsWith("500 "));
    EXPECT_THAT(server.get("/settings"), StartsWith("500 "));
}

TEST(Settings, PutPrivacyRulesInForceAndWarnOnceOfFaultyOnes) {
    const test::LogCapture log;
    const TestServer server;
    const auto drops_secrets = [&] {
        return !must(server.store().filter_events("b", test::events_from("0..1 secret"))).front();
    };
    EXPECT_EQ(server.post("/settings/privacy_filters",
                          R"([{"enabled":true,"field":"v","pattern":"secret","action":"drop"}])"),
              "201");
    EXPECT_TRUE(drops_secrets());

    EXPECT_EQ(server.post("/settings/privacy_filters", R"([{"enabled":true,"pattern":"("}])"), "201");
    EXPECT_TRUE(drops_secrets());
    EXPECT_EQ(log.count("Failed to parse privacy_filters setting: "), 1);

    EXPECT_EQ(server.remove("/settings/privacy_filters"), "200");
    EXPECT_FALSE(drops_secrets());
    EXPECT_EQ(log.count("privacy_filters setting"), 1);
}

}  // namespace
}  // namespace hl::server
