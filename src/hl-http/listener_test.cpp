/*
 * Runs real listeners on loopback ports and talks to them as a client. `echo` serves as an
 * ordinary handler, while `behind` adds a gate that holds "/slow" so that a test decides when its
 * handler ends. Tests that need a busy connection first wait for `entered`, since until then the
 * connection may still count as idle.
 */
#include "hl-http/listener.h"

#include <future>
#include <vector>

#include "hl-base/channel.h"
#include "support/http.h"
#include "support/results.h"

namespace hl::http {
namespace {

using namespace std::chrono_literals;
using test::HttpConnection;
using test::must;

constexpr std::size_t kLarge = std::size_t{24} << 20;  // more than the socket buffers hold

Response echo(Request& request) {
    if (request.target.path() == "/refuse") return status_response(403);
    if (request.target.path() == "/large") return {.body = std::string(kLarge, 'x')};
    return {.body = request.body.read(kLarge).value_or(Body()).bytes};
}

// Holds the handler of "/slow" until it is opened.
struct Gate {
    Channel<bool> entered;
    Channel<bool> opened;
};

Handler behind(std::shared_ptr<Gate> gate) {
    return [gate = std::move(gate)](Request& request) {
        if (request.target.path() == "/slow") {
            gate->entered.send(true);
            // The limit lets a test that fails before opening the gate still come to an end.
            static_cast<void>(gate->opened.receive_for(1min));
        }
        return echo(request);
    };
}

TEST(Listener, CarriesLargeBodiesBothWaysOnOneConnection) {
    const auto listener = must(Listener::start({}, echo));
    HttpConnection client(listener->port());
    // Exactly `kLarge` bytes, the most that `echo` reads, with a tail that differs, so a body that
    // loses its end does not compare equal.
    const std::string body = std::string(kLarge - 3, 'x') + "end";
    EXPECT_TRUE(client.request({.method = "POST", .body = body}).body == body);
    // A second request on the same connection shows that the first body was consumed to its exact
    // end.
    EXPECT_EQ(client.request({.method = "POST", .body = "again"}).body, "again");
}

TEST(Listener, DeliversARefusalToAClientThatIsStillSending) {
    const auto listener = must(Listener::start({}, echo));
    EXPECT_EQ(test::http_post(listener->port(), "/refuse", std::string(kLarge, 'x')).status, 403);
}

TEST(Listener, ListensOnIpv6) {
    const auto listener = Listener::start({.address = "::1"}, echo);
    if (!listener) GTEST_SKIP() << "this machine has no IPv6: " << listener.error();
    EXPECT_EQ(HttpConnection((*listener)->port(), "::1").request({}).status, 200);
}

TEST(Listener, KnowsEveryLoopbackAddressInEverySpellingItTakes) {
    for (const char* address :
         {"127.0.0.1", "127.0.0.2", "127.255.255.255", "::1", "0:0:0:0:0:0:0:1", "::ffff:127.0.0.1",
          "::ffff:7f00:1", "::FFFF:127.1.2.3", "0::ffff:7fff:ffff"}) {
        EXPECT_TRUE(is_loopback_address(address)) << address;
    }
    for (const char* address : {"0.0.0.0", "::", "128.0.0.1", "126.255.255.255", "::ffff:128.0.0.1",
                                "::ffff:0.0.0.0", "::127.0.0.1", "::2", "localhost", ""}) {
        EXPECT_FALSE(is_loopback_address(address)) << address;
    }
}

TEST(Listener, OwnsItsPortAloneAndFreesItAtOnce) {
    const auto first = must(Listener::start({}, echo));
    EXPECT_FALSE(Listener::start({.port = first->port()}, echo));
    EXPECT_EQ(test::http_get(first->port(), "/").status, 200);
    first->stop();
    EXPECT_TRUE(Listener::start({.port = first->port()}, echo));
    EXPECT_EQ(test::error_of(Listener::start({.address = "localhost"}, echo)),
              "'localhost' is not an IP address");
}

TEST(Listener, StalledClientsHoldUpNeitherOthersNorTheStop) {
    const auto listener = must(Listener::start({.patience = 1h}, echo));
    std::vector<HttpConnection> stalled;
    // Sixty clients, twenty each stalled before the request, within its head and within its body.
    // With an hour of patience, it is the stop that has to end them.
    for (int round = 0; round < 20; ++round) {
        for (const char* text : {"", "GET / HT", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n1"}) {
            stalled.emplace_back(listener->port()).send(text);
        }
    }
    // This one stalls the other way: it does not read an answer that is larger than the socket
    // buffers hold.
    stalled.emplace_back(listener->port()).send("GET /large HTTP/1.1\r\n\r\n");
    EXPECT_EQ(test::http_get(listener->port(), "/").status, 200);
    listener->stop();
}

TEST(Listener, DropsAClientThatTriesItsPatience) {
    const auto listener = must(Listener::start({.patience = 20ms}, echo));
    EXPECT_EQ(HttpConnection(listener->port()).receive_until_closed(), "");
}

TEST(Listener, MakesRoomByDroppingAnIdleClientAndNeverABusyOne) {
    const auto gate = std::make_shared<Gate>();
    const auto listener = must(Listener::start({.patience = 1h, .max_connections = 2}, behind(gate)));
    HttpConnection busy(listener->port());
    busy.send("GET /slow HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(gate->entered.receive());
    HttpConnection idle(listener->port());

    // The third connection exceeds the limit of 2. The busy one is not waiting, so the idle one
    // goes, with no answer sent.
    EXPECT_EQ(test::http_get(listener->port(), "/").status, 200);
    EXPECT_EQ(idle.receive_until_closed(), "");
    gate->opened.close();
    EXPECT_EQ(busy.receive().status, 200);
}

TEST(Listener, LetsARunningHandlerAnswerBeforeItStops) {
    const auto gate = std::make_shared<Gate>();
    const auto listener = must(Listener::start({}, behind(gate)));
    HttpConnection idle(listener->port());
    HttpConnection busy(listener->port());
    busy.send("GET /slow HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(gate->entered.receive());

    const auto stopped = std::async(std::launch::async, [&] { listener->stop(); });
    // Once the idle client is closed the stop is under way, so the check that follows does not
    // pass merely because it has not begun.
    idle.receive_until_closed();
    EXPECT_EQ(stopped.wait_for(0s), std::future_status::timeout);
    gate->opened.close();
    EXPECT_EQ(busy.receive().status, 200);
}

TEST(Listener, LeavesAHandlerBehindAfterTheGrace) {
    const auto gate = std::make_shared<Gate>();
    auto listener = must(Listener::start({.stop_grace = 1ms}, behind(gate)));
    HttpConnection busy(listener->port());
    busy.send("GET /slow HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(gate->entered.receive());

    // Returns although the handler still waits at the gate. The thread left behind keeps the
    // handler, and with it the gate, alive and can still send its answer.
    listener.reset();
    gate->opened.close();
    EXPECT_THAT(busy.receive_until_closed(), ::testing::StartsWith("HTTP/1.1 200 OK"));
}

}  // namespace
}  // namespace hl::http
