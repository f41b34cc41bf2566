/*
 * Drives the settings routes through a test server and compares their answers with what its
 * datastore holds. Where a test needs a row that the routes would not write, it puts it into the
 * store directly. The privacy rules are also checked by their effect, by filtering an event after
 * each change.
 */
#include "hl-server/endpoints/fixture_test.h"
#include "support/log_capture.h"

namespace hl::server {
namespace {

TEST(Settings, AreStoredCompactlyListedAndDeleted) {
    const TestServer server;
    // This row lacks the "settings." prefix, so the listing below must stay empty.
    must(server.store().set_key_value("internal", "1"));
    EXPECT_EQ(server.get("/settings"), "200 {}");
    EXPECT_EQ(server.post("/settings/x", R"({ "b": 1.0, "a": [1, 2] })"), "201");
    EXPECT_EQ(server.post("/settings/y%20z", "true"), "201");
    // The stored text is written anew from the parsed value: the spaces are gone, "a" comes before
    // "b", and 1.0 does not turn into 1.
    EXPECT_EQ(must(server.store().get_key_value("settings.x")), R"({"a":[1,2],"b":1.0})");
    EXPECT_EQ(server.get("/settings/"), R"(200 {"x":{"a":[1,2],"b":1.0},"y z":true})");

    EXPECT_EQ(server.get("/settings/y%20z"), "200 true");
    // The second round deletes a key that is already gone, which is answered in the same way.
    for (int round = 0; round < 2; ++round) EXPECT_EQ(server.remove("/settings/y%20z"), "200");
    EXPECT_EQ(server.get("/settings/y%20z"), "200 null");
}

TEST(Settings, RefuseALongNameAndReportADamagedValue) {
    const TestServer server;
    // The limit of 127 counts the name alone, without the prefix that is stored with it. One more
    // letter makes 128 and is refused.
    const std::string longest = "/settings/" + std::string(127, 'n');
    EXPECT_EQ(server.post(longest, "1"), "201");
    EXPECT_EQ(server.post(longest + "n", "1"), "400 Too long key");
    EXPECT_EQ(server.get(longest + "n"), "400 Too long key");

    // A POST would refuse this text while parsing its body, so it goes in behind the routes. The
    // one bad row then fails the whole listing, not just its own key.
    must(server.store().set_key_value("settings.damaged", "{"));
    EXPECT_THAT(server.get("/settings/damaged"), StartsWith("500 "));
    EXPECT_THAT(server.get("/settings"), StartsWith("500 "));
}

// A list that does not load would never be in force, and the rules before it would lapse at the next start.
TEST(Settings, PutPrivacyRulesInForceOrRefuseThemWithTheReason) {
    const test::LogCapture log;
    const TestServer server;
    const auto drops_secrets = [&] {
        // The slot of a dropped event comes back empty.
        return !must(server.store().filter_events("b", test::events_from("0..1 secret"))).front();
    };
    // Compact and with its keys in sorted order, so that a GET returns exactly this text and can
    // be compared with it below.
    constexpr const char* kDropSecrets =
        R"([{"action":"drop","enabled":true,"field":"v","pattern":"secret"}])";
    EXPECT_EQ(server.post("/settings/privacy_filters", kDropSecrets), "201");
    EXPECT_TRUE(drops_secrets());

    const std::pair<const char*, const char*> faulty[] = {
        {R"([{"enabled":true,"pattern":"secret","action":"drop"}])",
         R"(400 Drop rule with pattern "secret" is missing `field` — without a field path )"},
        {R"([{"enabled":true,"field":"v","pattern":"secret","action":"hide"}])",
         "400 Failed to parse privacy filter rules: "},
        {R"([{"enabled":"yes","field":"v","pattern":"secret","action":"drop"}])",
         "400 Failed to parse privacy filter rules: "},
        {R"({"enabled":true})", "400 Failed to parse privacy filter rules: "},
        {R"([{"enabled":false,"field":"v","pattern":"(","action":"drop"}])",
         R"(400 Rule with pattern "(" has an invalid regex: )"},
    };
    // A refusal comes before the write, so the earlier rules must remain both stored and in force.
    // The last list is refused although its rule is disabled, as its pattern must compile all the
    // same.
    for (const auto& [value, answer] : faulty) {
        EXPECT_THAT(server.post("/settings/privacy_filters", value), StartsWith(answer)) << value;
        EXPECT_EQ(server.get("/settings/privacy_filters"), fmt::format("200 {}", kDropSecrets));
        EXPECT_TRUE(drops_secrets());
    }
    EXPECT_EQ(log.count("privacy_filters setting"), 0);

    // An empty list is valid and lifts the rules at once, and so does deleting the key.
    EXPECT_EQ(server.post("/settings/privacy_filters", "[]"), "201");
    EXPECT_FALSE(drops_secrets());
    EXPECT_EQ(server.post("/settings/privacy_filters", kDropSecrets), "201");
    EXPECT_EQ(server.remove("/settings/privacy_filters"), "200");
    EXPECT_FALSE(drops_secrets());
}

}  // namespace
}  // namespace hl::server
