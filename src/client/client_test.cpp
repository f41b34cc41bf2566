/*
 * Runs the client against fake servers on this computer and checks both ends: the requests as the
 * server saw them, and the results or error texts that the caller gets. Creating a client takes a
 * lock file below the home folder, so each test works in a temporary home. A client made inside an
 * expression gives its lock back when the statement ends, which lets one test create several under
 * the same name.
 */
#include "client/client.h"

#include <atomic>

#include "support/fake_server.h"
#include "support/program.h"

namespace hl::client {
namespace {

using namespace std::chrono_literals;
using namespace test;
using ::testing::StartsWith;

constexpr const char* kInfo = R"({"hostname":"h","version":"v","testing":false,"device_id":"d"})";
// A heartbeat's body is compared with this text byte by byte, so its fields must keep the order
// and the number format in which the client writes them.
constexpr const char* kEvent = R"({"id":7,"timestamp":"2024-01-01T00:00:00Z","duration":1.5,"data":{"a":1}})";

FakeServer::Answer always(const std::string& body, int status = 200) {
    return [=](const SeenRequest&) { return json_reply(body, status); };
}

// Promises more than it sends.
http::Response broken_reply() {
    return {.stream = [](http::SendPiece send) {
        static_cast<void>(send("["));
        return false;
    }};
}

class Client : public ::testing::Test {
protected:
    static HlClient connect(std::uint16_t port, const std::optional<std::string>& api_key = std::nullopt) {
        return must(HlClient::create("127.0.0.1", port, "tester", api_key));
    }

    // Must stay ahead of `environment_`, whose initialiser reads it. Members are destroyed in
    // reverse, so the folder also outlives the environment that points to it.
    TempHome home_;
    ScopedEnvironment environment_{home_.environment()};
};

TEST_F(Client, AddressesEachOperationOverOneConnection) {
    const FakeServer server(always("{}"));
    const HlClient client = connect(server.port());
    const Event event = must(read_event_json(kEvent));
    const Timestamp start = at("2024-05-01T10:20:30.123Z");

    // The reads drop their results, since "{}" is no valid reply for some of them and only the
    // request counts here. The writes further down must succeed with that same reply.
    std::ignore = client.get_info();
    std::ignore = client.get_buckets();
    // The slash, the space, the percent sign and both bytes of "é" are escaped, while "+" and ":"
    // stay. In the next call ".." vanishes as a segment, which leaves the bare "/api/0/buckets".
    std::ignore = client.get_bucket("a/b c%é+:");
    std::ignore = client.get_bucket("..");
    std::ignore = client.get_events("b", {}, {}, {});
    std::ignore = client.get_events("b", start, {}, 5000);
    std::ignore = client.get_event("b", 7);
    std::ignore = client.get_event_count("b", {}, at("2024-01-01T00:00:00Z"));
    must(client.create_bucket({.id = "b"}));
    must(client.insert_events("b", {}));
    // The small pulsetime has to arrive as 0.0000001, not in exponent form.
    must(client.heartbeat("b", event, 1e-7));
    must(client.import_bucket({.id = "b/c", .events = TryVec{{event}}}));
    must(client.delete_event("b", -5));

    std::vector<std::string> lines;
    for (const SeenRequest& request : server.requests()) lines.push_back(request.line);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "GET /api/0/info",
                         "GET /api/0/buckets/",
                         "GET /api/0/buckets/a%2Fb%20c%25%C3%A9+:",
                         "GET /api/0/buckets",
                         "GET /api/0/buckets/b/events",
                         "GET /api/0/buckets/b/events?start=2024-05-01T10%3A20%3A30.123%2B00%3A00&limit=5000",
                         "GET /api/0/buckets/b/events/7",
                         "GET /api/0/buckets/b/events/count?end=2024-01-01T00%3A00%3A00%2B00%3A00",
                         "POST /api/0/buckets/b",
                         "POST /api/0/buckets/b/events",
                         "POST /api/0/buckets/b/heartbeat?pulsetime=0.0000001",
                         "POST /api/0/import",
                         "DELETE /api/0/buckets/b/events/-5",
                     }));
    // The indices follow the order of the calls above: 9 is insert_events, 10 the heartbeat, 11
    // the import. A call added in between shifts them.
    const auto requests = server.requests();
    EXPECT_EQ(requests.at(9).body, "[]");
    EXPECT_EQ(requests.at(10).body, kEvent);
    EXPECT_EQ(requests.at(10).headers.find("content-type"), "application/json");
    EXPECT_EQ(must(read_buckets_export_json(requests.at(11).body)).buckets.at("b/c").events->parsed,
              std::vector{event});
    EXPECT_EQ(requests.back().headers.find("authorization"), std::nullopt);
    // Thirteen calls were made, and the last one is the thirteenth on its connection, so none of
    // them opened a new one.
    EXPECT_EQ(requests.back().number_on_connection, 13);
}

// An event takes 73 bytes here, so the body exceeds two million bytes, a size at which libcurl
// would by itself send "Expect: 100-continue" and wait. The tab in the key is the one control
// character that a header value may hold, and it must arrive unchanged.
TEST_F(Client, SendsALargeBatchWithTheKeyAndWithoutAskingLeave) {
    const FakeServer server([](const SeenRequest& request) { return json_reply(request.body); });
    const std::vector<Event> events(30'000, must(read_event_json(kEvent)));

    must(connect(server.port(), "se\tcret").insert_events("b", events));

    const SeenRequest request = server.requests().at(0);
    EXPECT_EQ(must(read_event_list_json(request.body)).size(), events.size());
    EXPECT_EQ(request.headers.find("authorization"), "Bearer se\tcret");
    EXPECT_EQ(request.headers.find("expect"), std::nullopt);
}

TEST_F(Client, ReadsRepliesStrictly) {
    // Gives each reply a server and a client of its own; both last until the operation has
    // returned.
    const auto ask = [](const std::string& reply, auto operation) {
        const FakeServer server(always(reply));
        return operation(connect(server.port()));
    };
    const auto count = [](const HlClient& client) { return client.get_event_count("b", {}, {}); };
    const auto events = [](const HlClient& client) { return client.get_events("b", {}, {}, {}); };
    const auto buckets = [](const HlClient& client) { return client.get_buckets(); };

    EXPECT_EQ(must(ask(" 42\r\n", count)), 42);
    // A fraction, an empty body and trailing text are each refused, whereas the white space around
    // 42 above is accepted.
    for (const char* reply : {"42.0", "", "42 x"}) {
        EXPECT_EQ(error_of(ask(reply, count)).text(), "error decoding response body") << reply;
    }
    EXPECT_EQ(must(ask(fmt::format("[{}]", kEvent), events)).at(0).id, 7);
    // One element that is no event fails the whole list; it is not skipped.
    EXPECT_EQ(error_of(ask(fmt::format("[{},null]", kEvent), events)).kind, ClientError::Kind::Decode);
    EXPECT_EQ(must(ask(R"({"b":{"type":"t","client":"c","hostname":"h"}})", buckets)).at("b").hostname, "h");
}

TEST_F(Client, TellsFailuresApart) {
    for (const auto& [status, text] :
         {std::pair{404, "HTTP status client error (404 Not Found)"},
          std::pair{500, "HTTP status server error (500 Internal Server Error)"}}) {
        const FakeServer server(always("{}", status));
        const ClientError error = error_of(connect(server.port()).delete_event("b", 1));
        EXPECT_EQ(error.status, status);
        EXPECT_EQ(error.text(), fmt::format("{} for url (http://127.0.0.1:{}/api/0/buckets/b/events/1)", text,
                                            server.port()));
    }

    // Only 400 to 599 count as failures, so a 304 passes as success, and its empty body does not
    // matter.
    const FakeServer has_it_already(always("", 304));
    must(connect(has_it_already.port()).create_bucket({.id = "b"}));

    const FakeServer breaks_off([](const SeenRequest&) { return broken_reply(); });
    // The head arrives with a good status and then the body ends early. The list must fail as a
    // whole, not come back with what had arrived.
    EXPECT_FALSE(connect(breaks_off.port()).get_events("b", {}, {}, {}));

    const std::uint16_t nobody = free_port();
    EXPECT_EQ(error_of(connect(nobody).get_info()).text(),
              fmt::format("error sending request for url (http://127.0.0.1:{}/api/0/info)", nobody));
}

TEST_F(Client, WaitsForAServerThatIsSlowToAnswer) {
    // Atomic, because the test's own thread is blocked in wait_for_start while another one answers
    // and counts.
    std::atomic<int> attempts = 0;
    const FakeServer server(
        [&](const SeenRequest&) { return ++attempts < 3 ? broken_reply() : json_reply(kInfo); });
    must(connect(server.port()).wait_for_start());
    // The first two attempts break off and the third is answered, so fewer than three would mean
    // that a broken reply was taken for a start.
    EXPECT_GE(attempts, 3);

    const std::uint16_t nobody = free_port();
    // The limit of 250 ms appears in the message as 0.25 seconds.
    EXPECT_EQ(
        error_of(connect(nobody).wait_for_start(250ms)),
        fmt::format("Server at http://127.0.0.1:{}/api/0/info not responding after 0.25 seconds of retrying",
                    nobody));
}

TEST_F(Client, DoesNotWaitForSomeOtherService) {
    const FakeServer not_found(always("", 404));
    EXPECT_THAT(error_of(connect(not_found.port()).wait_for_start()),
                StartsWith("HTTP status client error (404"));
    // "{}" is valid JSON but lacks the fields of Info. Such an answer ends the wait at once with
    // the parser's message, as the 404 above does, since asking again helps only while nothing
    // answers.
    const FakeServer stranger(always("{}"));
    EXPECT_EQ(error_of(connect(stranger.port()).wait_for_start()),
              "missing field `hostname` at line 1 column 2");
}

TEST_F(Client, ReachesOnlyOtherComputersThroughAProxy) {
    const FakeServer server(always(kInfo));
    const FakeServer proxy(always(kInfo));
    // Both spellings of the exception list are removed, since an entry inherited from the
    // surroundings could keep libcurl off the proxy and hide what is tested.
    const ScopedEnvironment proxied({{"http_proxy", fmt::format("http://127.0.0.1:{}", proxy.port())},
                                     {"no_proxy", std::nullopt},
                                     {"NO_PROXY", std::nullopt}});

    for (const char* host : {"127.0.0.1", "LocalHost", "127.1", "127.0.0.2", "[::1]"}) {
        std::ignore = must(HlClient::create(host, server.port(), "tester", "secret")).get_info();
    }
    EXPECT_GE(server.requests().size(), 3U);
    EXPECT_EQ(proxy.requests().size(), 0U);

    // This name starts with "127." but is a domain, not an address. Names under ".invalid" do not
    // resolve, so the call can succeed only through the proxy.
    must(must(HlClient::create("127.example.invalid", server.port(), "tester", "secret")).get_info());
    EXPECT_EQ(proxy.requests().size(), 1U);
}

TEST_F(Client, ShowsItsAddressFieldByField) {
    const auto debug_text_for = [](const char* host, std::uint16_t port) {
        return must(HlClient::create(host, port, "tester", std::nullopt)).debug_text();
    };
    EXPECT_EQ(
        debug_text_for("127.0.0.1", 5600),
        R"(HlClient(baseurl=Url { scheme: "http", cannot_be_a_base: false, username: "", password: None, )"
        R"(host: Some(Ipv4(127.0.0.1)), port: Some(5600), path: "/", query: None, fragment: None }))");
    // The parser lowers the case of the domain and drops port 80, the default of "http"; hence
    // None.
    EXPECT_THAT(debug_text_for("LocalHost", 80),
                ::testing::HasSubstr(R"(Some(Domain("localhost")), port: None)"));
    EXPECT_THAT(debug_text_for("[::1]", 1), ::testing::HasSubstr("Some(Ipv6(::1))"));
}

}  // namespace
}  // namespace hl::client
