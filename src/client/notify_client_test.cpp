#include "client/notify_client.h"

#include "client/connection.h"
#include "support/fake_server.h"
#include "support/program.h"

namespace hl::client {
namespace {

using namespace test;

class NotifyRequests : public ::testing::Test {
protected:
    static NotifyClient connect(const FakeServer& server) {
        return NotifyClient(
            must(Connection::open({.host = "127.0.0.1", .port = server.port(), .client_name = "me"})));
    }

    TempHome home_;
    ScopedEnvironment environment_{home_.environment()};
};

TEST_F(NotifyRequests, SendAProgramLineByLine) {
    const FakeServer server([](const SeenRequest&) { return json_reply(" [1,2]\n"); });
    const TimeInterval period{at("2024-05-01T04:00:00.0015Z"), at("2024-05-02T04:00:00Z")};

    EXPECT_EQ(must(connect(server).query("a\r\nb\n", {period})), (json::Array{1, 2}));

    EXPECT_EQ(server.requests().at(0).line, "POST /api/0/query");
    EXPECT_EQ(server.requests().at(0).body,
              R"({"query":["a\r","b",""],)"
              R"("timeperiods":["2024-05-01T04:00:00.001500+00:00/2024-05-02T04:00:00+00:00"]})");
}

TEST_F(NotifyRequests, HeedAnErrorStatusOnlyForASettingAndAQuery) {
    const FakeServer server([](const SeenRequest&) { return json_reply(R"({"message":"No key"})", 401); });
    const NotifyClient client = connect(server);

    EXPECT_EQ(error_of(client.get_setting("classes")).status, 401);
    EXPECT_EQ(error_of(client.query("", {})).text_with_cause(),
              "error decoding response body: the server answered 401 Unauthorized: No key");
    must(client.heartbeat("b", {}, 10));
    must(client.create_bucket("b", "t"));

    EXPECT_EQ(server.requests().back().body,
              fmt::format(R"({{"id":"b","type":"t","client":"me","hostname":"{}","created":null,"data":{{}},)"
                          R"("metadata":{{"start":null,"end":null}},"events":null,"last_updated":null}})",
                          client.host_name()));
}

// A refusal tells what it can, and a list with an error status is still a refusal.
TEST_F(NotifyRequests, TellWhyTheServerRefusedAQuery) {
    const std::pair<http::Response, std::string> cases[] = {
        {json_reply(R"({"message":"There's no bucket named hl-watcher-window_h"})", 500),
         "the server answered 500 Internal Server Error: There's no bucket named hl-watcher-window_h"},
        {json_reply(R"({"message":7})", 400), "the server answered 400 Bad Request"},
        {json_reply("[1]", 503), "the server answered 503 Service Unavailable"},
        {json_reply("not JSON", 404), "the server answered 404 Not Found"},
        {json_reply(R"({"message":"x"})", 200), "invalid type: map, expected a sequence at line 1 column 0"},
        // It goes into the log and onto the console, where half a megabyte says nothing that its start does
        // not.
        {json_reply(R"({"message":")" + std::string(500000, 'm') + R"("})", 400),
         "the server answered 400 Bad Request: " + std::string(200, 'm') + "… (500000 bytes)"},
    };
    for (const auto& [reply, cause] : cases) {
        const FakeServer server([&](const SeenRequest&) { return reply; });
        const ClientError error = error_of(connect(server).query("", {}));
        EXPECT_EQ(std::tie(error.kind, error.cause), std::tuple(ClientError::Kind::Decode, cause))
            << reply.body.substr(0, 100);
    }
}

}  // namespace
}  // namespace hl::client
