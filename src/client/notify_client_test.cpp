#include "client/notify_client.h"

#include "client/connection.h"
#include "support/fake_server.h"
#include "support/program.h"

namespace hl::client {
namespace {

using namespace test;
using ::testing::StartsWith;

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

TEST_F(NotifyRequests, HeedAnErrorStatusOnlyForASetting) {
    const FakeServer server([](const SeenRequest&) { return json_reply(R"({"message":"No key"})", 401); });
    const NotifyClient client = connect(server);

    EXPECT_EQ(error_of(client.get_setting("classes")).status, 401);
    EXPECT_THAT(error_of(client.query("", {})).text_with_cause(),
                StartsWith("error decoding response body: invalid type: map, expected a sequence"));
    must(client.heartbeat("b", {}, 10));
    must(client.create_bucket("b", "t"));

    EXPECT_EQ(server.requests().back().body,
              fmt::format(R"({{"id":"b","type":"t","client":"me","hostname":"{}","created":null,"data":{{}},)"
                          R"("metadata":{{"start":null,"end":null}},"events":null,"last_updated":null}})",
                          client.host_name()));
}

}  // namespace
}  // namespace hl::client
