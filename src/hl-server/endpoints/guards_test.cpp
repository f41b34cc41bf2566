/*
 * Tests the checks that stand before the routes: the Host header, the API key, the allowed origins
 * and the narrower rules for browser extensions. Most cases send real requests to a server in this
 * process and compare the status or message; some call a check directly on a request built by
 * hand. Where a refusal should prevent a write, a later read confirms that nothing was stored. A
 * log capture is set up before the server it observes, so that it also sees lines written at
 * startup and shutdown.
 */
#include <iterator>

#include "hl-server/endpoints/cors.h"
#include "hl-server/endpoints/fixture_test.h"
#include "hl-server/endpoints/host_check.h"

namespace hl::server {
namespace {

constexpr const char* kBadHost = "400 Host header is invalid";
constexpr const char* kExtension = "moz-extension://abc";

// An empty body for requests that are handed to a check without any connection.
struct NoBody final : http::BodyReader {
    [[nodiscard]] std::optional<std::uint64_t> declared_length() const override { return 0; }
    [[nodiscard]] Result<http::Body> read(std::size_t) override { return http::Body{}; }
};

TEST(HostCheck, AdmitsOnlyTheLoopbackNames) {
    const test::LogCapture log;
    const TestServer server;
    const auto with_host = [&](const char* host) {
        return summary(server.send({"GET", "/api/0/buckets", {{"Host", host}}}));
    };
    // The port is not compared with the one the server listens on: 1, 5600, none and even an empty
    // one after the colon all pass.
    for (const char* host : {"localhost", "127.0.0.1:1", "[::1]:5600", "[::1]", "localhost:"}) {
        EXPECT_EQ(with_host(host), "200 {}") << host;
    }
    // Each of these comes close to an admitted name: other case, a trailing dot, a neighbouring
    // address, an unclosed bracket, a longer name, a port that is no number, an address followed
    // by '@' and another host, and two hosts in one field.
    for (const char* host :
         {"", "LOCALHOST", "localhost.:5600", "[::2]:5600", "[::1", "localhost.evil.example", "localhost:abc",
          "127.0.0.1:1@evil.example", "localhost:1, evil.example"}) {
        EXPECT_EQ(with_host(host), kBadHost) << host;
    }
    // Sent as raw text, because the request must have no Host field at all, which differs from an
    // empty one.
    test::HttpConnection hostless(server.port());
    hostless.send("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(summary(hostless.receive()), kBadHost);
}

// A page of a rebound name that loops its requests would otherwise write a line for each, as long as it
// likes.
TEST(HostCheck, LogsRefusalsAtABoundedRateAndCutsTheValue) {
    // Lives outside the block below, since the line that counts the suppressed refusals is
    // expected after the server is gone.
    const test::LogCapture log;
    {
        const TestServer server;
        // 12 + 4000 = 4012 bytes. The log shows the first 200 of them, the 12 of the name and 188
        // times 'a', followed by the full size.
        const std::string long_host = "evil.example" + std::string(4000, 'a');
        EXPECT_EQ(summary(server.send({"GET", "/", {{"Host", long_host}}})), kBadHost);
        // Two refusals in each of 20 rounds make 40. Only the long host before them gets a line of
        // its own, so 40 are left for the summary.
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(summary(server.send({"GET", "/", {{"Host", "localhost.:5600"}}})), kBadHost);
            test::HttpConnection hostless(server.port());
            hostless.send("GET / HTTP/1.1\r\n\r\n");
            EXPECT_EQ(summary(hostless.receive()), kBadHost);
        }
        // Counted while the server still runs: refusals for different reasons share one limit.
        EXPECT_EQ(log.count("denying request"), 1U);
        EXPECT_EQ(log.count("Host header 'evil.example" + std::string(188, 'a') +
                            "… (4012 bytes)' not allowed, denying request"),
                  1U);
    }
    // By now the server has been destroyed and has reported what it held back.
    EXPECT_EQ(log.count("INFO hl_server::endpoints::hostcheck: 40 more refused requests were not logged"),
              1U);
}

// Such a target names a host that counts, and so does the Host field beside it.
TEST(HostCheck, ChecksTheHostOfATargetInAbsoluteFormAndTheField) {
    const test::LogCapture log;
    const TestServer server;
    // A foreign name, the same with an upper-case scheme and a port, a port that is no number, and
    // an empty host. All are refused although the path itself is valid.
    for (const char* target :
         {"http://evil.example/api/0/buckets/abs", "HTTP://evil.example:5600/api/0/buckets/abs",
          "http://localhost:abc/api/0/buckets/abs", "http:///api/0/buckets/abs"}) {
        EXPECT_EQ(summary(server.send({"POST", target, {}, kBucketJson})), kBadHost) << target;
    }
    // None of the four refused requests created its bucket. The 200 also shows that the Host field
    // the test client sends by default is acceptable, so the refusals were due to the targets.
    EXPECT_EQ(server.get("/buckets"), "200 {}");
    EXPECT_EQ(log.count("Host header 'evil.example' not allowed, denying request"), 1U);

    // The reverse case: the target names an admitted host, and the field beside it does not.
    for (const char* host : {"evil.example", "localhost."}) {
        EXPECT_EQ(summary(server.send(
                      {"POST", "http://localhost:5600/api/0/buckets/abs", {{"Host", host}}, kBucketJson})),
                  kBadHost)
            << host;
    }
    // The two need not be equal, as long as each is admitted by itself.
    EXPECT_EQ(summary(server.send(
                  {"POST", "http://localhost:5600/api/0/buckets/abs", {{"Host", "127.0.0.1"}}, kBucketJson})),
              "200");
    EXPECT_THAT(server.get("/buckets"), HasSubstr(R"("abs")"));
    // Nor does it stand in for the field.
    test::HttpConnection hostless(server.port());
    // The target names a good host, yet the request is refused because the field is absent.
    hostless.send("GET http://localhost/api/0/buckets HTTP/1.1\r\n\r\n");
    EXPECT_EQ(summary(hostless.receive()), kBadHost);
}

// A page whose name someone has pointed at [::1] reaches a server there as it would one on 127.0.0.1.
TEST(HostCheck, GuardsEveryLoopbackAddress) {
    const TestServer server(memory_store(), {.address = "::1"});
    test::HttpConnection connection(server.port(), "::1");
    EXPECT_EQ(summary(connection.request({"GET", "/api/0/export", {{"Host", "evil.example"}}})), kBadHost);
    EXPECT_EQ(
        summary(connection.request({"POST", "/api/0/buckets/b", {{"Host", "evil.example"}}, kBucketJson})),
        kBadHost);
    // The names of the loopback address stay admitted when the server listens on ::1.
    EXPECT_EQ(connection.request({"GET", "/api/0/buckets", {{"Host", "[::1]:5600"}}}).status, 200);
    EXPECT_EQ(connection.request({"GET", "/api/0/buckets", {{"Host", "localhost"}}}).status, 200);

    // The address itself, as it is written, names the server too.
    const TestServer other(memory_store(), {.address = "127.0.0.2"});
    // Connects to the same address that the server was told to listen on, since the usual one
    // would not reach it.
    test::HttpConnection to_other(other.port(), "127.0.0.2");
    EXPECT_EQ(to_other.request({"GET", "/", {{"Host", "127.0.0.2:5600"}}}).status, 200);
    EXPECT_EQ(summary(to_other.request({"GET", "/", {{"Host", "evil.example"}}})), kBadHost);
}

// The listener reads the address as an IP address, so each spelling of a loopback one is guarded alike.
TEST(HostCheck, IsOnForEverySpellingOfALoopbackAddress) {
    for (const char* address : {"::ffff:127.0.0.1", "::ffff:7f00:1", "0:0:0:0:0:0:0:1", "127.0.0.3"}) {
        Router router;
        const HostCheck check(address);
        check.on_start(router);
        NoBody body;
        http::Request request{"GET", http::Target("/api/0/export"), {{"Host", "evil.example"}}, body};
        check.on_request(request);
        // A refusal shows as a rewritten target: the check does not answer by itself but sends the
        // request to the route it mounted in `on_start`.
        EXPECT_EQ(request.target.path(), "/checkheader_fairing") << address;
    }
    // Such a server is reached over plain IPv4, and must admit the IPv4 spelling of its address as
    // well as the mapped ones.
    const TestServer server(memory_store(), {.address = "::ffff:127.0.0.1"});
    test::HttpConnection connection(server.port());
    EXPECT_EQ(summary(connection.request({"GET", "/api/0/export", {{"Host", "evil.example"}}})), kBadHost);
    EXPECT_EQ(connection.request({"GET", "/api/0/buckets", {{"Host", "127.0.0.1:5600"}}}).status, 200);
    // A browser writes the address of the URL http://[::ffff:127.0.0.1]:5600/ in its shortest form.
    for (const char* host : {"[::ffff:127.0.0.1]:5600", "[::ffff:7f00:1]:5600"}) {
        EXPECT_EQ(connection.request({"GET", "/api/0/buckets", {{"Host", host}}}).status, 200) << host;
    }
    // 7f00:2 stands for 127.0.0.2. That is a loopback address too, but not the configured one, so
    // it is refused.
    EXPECT_EQ(summary(connection.request({"GET", "/", {{"Host", "[::ffff:7f00:2]"}}})), kBadHost);
}

TEST(HostCheck, IsOffWithAWarningOnAnyOtherAddress) {
    // The first two stand for all interfaces and the third is an address in a private network.
    // None of them is loopback, so clients may rightly use names the check cannot know.
    for (const char* address : {"0.0.0.0", "::", "192.168.1.10"}) {
        const test::LogCapture log;
        Router router;
        const HostCheck check(address);
        check.on_start(router);
        EXPECT_EQ(log.count("Host header validation is turned off, this is a security risk"), 1U) << address;

        NoBody body;
        http::Request request{"GET", http::Target("/api/0/export"), {{"Host", "evil.example"}}, body};
        check.on_request(request);
        // The path is unchanged, so a foreign Host goes through to the route.
        EXPECT_EQ(request.target.path(), "/api/0/export") << address;
    }
}

TEST(SecurityHeaders, AreAddedOnceAndLeaveAResponsesOwnInPlace) {
    const test::LogCapture log;
    http::Response response;
    // The response brings its own value, different from the SAMEORIGIN that is otherwise added.
    response.headers.add("X-Frame-Options", "DENY");
    add_security_headers(response);
    // One header of its own and two added. `find` alone would not reveal a second X-Frame-Options,
    // the count does.
    EXPECT_EQ(std::ranges::distance(response.headers), 3);
    EXPECT_EQ(response.headers.find("X-Frame-Options"), "DENY");
    EXPECT_EQ(response.headers.find("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(response.headers.find("Permissions-Policy"), "interest-cohort=()");
    EXPECT_EQ(log.count("Response already has a X-Frame-Options header; leaving it"), 1U);
    // The shorter text would match a line about any header, so this shows that the other two
    // caused none.
    EXPECT_EQ(log.count("Response already has"), 1U);
}

TEST(ApiKeyCheck, GuardsEverySpellingOfTheApiAndNeverLogsTheKey) {
    const test::LogCapture log;
    // The key is given in the config, so it is required for the API. The cases cover the form of
    // the header, near misses of the key, spellings of the path, and what stays open without a
    // key.
    const TestServer server(memory_store(), {.auth = {"s3cret"}});
    const std::pair<test::HttpRequest, int> cases[] = {
        {{"GET", "/api/0/buckets", {{"Authorization", "Bearer s3cret"}}}, 200},
        {{"GET", "/api/0/buckets", {{"Authorization", "bearer s3cret"}}}, 401},
        {{"GET", "/api/0/buckets", {{"Authorization", "Bearer  s3cret"}}}, 401},
        {{"GET", "/api/0/buckets", {{"Authorization", "Bearer s3cret!"}}}, 401},
        {{"GET", "/api/0/buckets", {{"Authorization", "Bearer s3cre"}}}, 401},
        {{"GET", "/api/0/export?token=s3cret"}, 401},
        {{"GET", "//api/0/buckets"}, 401},
        {{"GET", "/%61pi/0/buckets"}, 401},
        {{"GET", "http://localhost/api/0/buckets"}, 401},
        {{"GET", "/api/0/info/../buckets"}, 401},
        {{"GET", "/api"}, 401},
        {{"GET", "/api%2F0/buckets"}, 404},
        {{"GET", "/api/0/info/"}, 200},
        {{"GET", "/?token=s3cret"}, 200},
        {{"OPTIONS", "/api/0/buckets"}, 204},
        {{"GET", "/api/0/buckets", {{"Host", "evil.example"}}}, 400},
        {{"GET", "/api/0/buckets?token=s3cret", {{"Origin", kExtension}}}, 403},
    };
    for (const auto& [request, status] : cases) {
        const auto reply = server.send(request);
        // The slash escaped as %2F does not separate segments, so that path is no API path and
        // ends as a 404 instead of a 401. The info path, the pages outside /api and preflights
        // need no key. A bad Host and a blocked extension get their 400 and 403, not a 401, so
        // those checks come before the key.
        EXPECT_EQ(reply.status, status) << request.target;
        // Checked for every case, also where the request itself carried the key in its header or
        // query.
        EXPECT_THAT(reply.body, Not(HasSubstr("s3cret")));
    }
    EXPECT_EQ(server.get("/buckets"),
              "401 Missing or invalid API key. Set 'Authorization: Bearer <key>' header.");
    // Many cases above fail, but the first one, a "bearer" in lower case for /api/0/buckets, takes
    // the one line that is logged.
    EXPECT_EQ(log.count("API key check failed for /api/0/buckets"), 1U);
    EXPECT_EQ(log.count("API key check failed"), 1U);
    EXPECT_EQ(log.count(R"(Blocking extension origin Some("moz-extension://abc") from /api/0/buckets)"), 1U);
    // Searching for the shortened key finds the full one too, as well as the wrong guesses built
    // from it.
    EXPECT_EQ(log.count("s3cre"), 0U);
}

TEST(ApiKeyCheck, IsOffWithAWarningForAnEmptyKey) {
    const test::LogCapture log;
    // An empty key means no check at all, not a check that an empty token would pass. The request
    // carries no Authorization header and succeeds.
    EXPECT_EQ(TestServer(memory_store(), {.auth = {""}}).get("/buckets"), "200 {}");
    EXPECT_EQ(log.count("api_key is set to an empty string"), 1U);
}

TEST(Cors, AllowsWholeOriginsOnly) {
    // The configured origin has a capital and a trailing slash, which a browser's Origin does not
    // have, and must still match. The pattern's alternative ending in "|x" tests that the match
    // covers the whole origin: anchors put around the bare text would bind to one alternative each
    // and admit a.work.example.evil.example.
    HLConfig config{.cors = {"https://App.example/"}, .cors_regex = {R"(https://\w+\.work\.example|x)"}};
    const Cors usual = must(cors_options(config, "ours"));
    // Testing mode additionally admits port 27180 and every id of a chrome extension, so
    // "oursandmore" passes there although no own id is given.
    config.testing = true;
    const Cors testing = must(cors_options(config, ""));
    const std::tuple<const char*, bool, bool> cases[] = {
        {"http://localhost:5600", true, true},
        {"http://localhost:56000", false, false},
        {"http://127.0.0.1:27180", false, true},
        {"https://app.example", true, true},
        {"https://a.work.example", true, true},
        {"https://a.work.example.evil.example", false, false},
        {"https://evil.example/moz-extension://", false, false},
        {"chrome-extension://ours", true, true},
        {"chrome-extension://oursandmore", false, true},
        {"null", false, false},
    };
    for (const auto& [origin, is_usual, when_testing] : cases) {
        // Port 56000 begins with 5600 and "oursandmore" with "ours": a comparison of beginnings
        // would admit both.
        EXPECT_EQ(usual.allows(origin), is_usual) << origin;
        EXPECT_EQ(testing.allows(origin), when_testing) << origin;
    }
    // Without an own id, the bare scheme must not become an allowed origin.
    EXPECT_FALSE(must(cors_options({}, "")).allows("chrome-extension://"));
    // A pattern that does not compile is an error for these options, whereas the extension check
    // only logs it and drops its list.
    EXPECT_FALSE(cors_options({.cors_regex = {"("}}, ""));
}

// The dashboard opened at the address where the server listens sends that origin with every write.
TEST(Cors, AdmitsThePagesOfTheConfiguredAddress) {
    const struct {
        const char* address;
        std::vector<std::string> own;
    } cases[] = {
        {"::1", {"http://[::1]:5600"}},
        {"::ffff:127.0.0.1", {"http://[::ffff:127.0.0.1]:5600", "http://[::ffff:7f00:1]:5600"}},
        {"0:0:0:0:0:0:0:1", {"http://[0:0:0:0:0:0:0:1]:5600", "http://[::1]:5600"}},
        {"127.0.0.2", {"http://127.0.0.2:5600"}},
        {"127.0.0.1", {}},
    };
    for (const auto& [address, own] : cases) {
        const Cors cors = must(cors_options({.address = address}, ""));
        for (const std::string& origin : own) EXPECT_TRUE(cors.allows(origin)) << address << " " << origin;
        EXPECT_TRUE(cors.allows("http://127.0.0.1:5600")) << address;
        // None of these fits any of the five addresses: wrong port, wrong host or, in the last
        // one, wrong scheme.
        for (const char* other : {"http://[::1]:5601", "http://127.0.0.2:5601", "http://[::2]:5600",
                                  "http://127.0.0.3:5600", "https://127.0.0.2:5600"}) {
            EXPECT_FALSE(cors.allows(other)) << address << " " << other;
        }
    }
    // With the default address, the IPv6 loopback origin is not admitted; it takes a config that
    // names it.
    EXPECT_FALSE(must(cors_options({}, "")).allows("http://[::1]:5600"));
}

TEST(Cors, AnswersPreflightsAndKeepsAForeignPageFromWriting) {
    const TestServer server(memory_store(), {.cors = {"https://app.example"}});
    // Asks on behalf of a page whether it may post with an Authorization header.
    const auto preflight = server.send({"OPTIONS",
                                        "/api/0/query",
                                        {{"Origin", "https://app.example"},
                                         {"Access-Control-Request-Method", "POST"},
                                         {"Access-Control-Request-Headers", "authorization"}}});
    // The names are in lower case, as the test client stores them. A preflight gets the security
    // headers too, and further headers may be present.
    EXPECT_THAT(preflight.headers, testing::IsSupersetOf(std::map<std::string, std::string>{
                                       {"access-control-allow-origin", "https://app.example"},
                                       {"access-control-allow-methods", "GET, POST, DELETE"},
                                       {"access-control-allow-headers", "authorization"},
                                       {"x-content-type-options", "nosniff"},
                                       {"x-frame-options", "SAMEORIGIN"},
                                       {"permissions-policy", "interest-cohort=()"}}));

    const auto refused =
        server.send({"POST", "/api/0/buckets/b", {{"Origin", "https://evil.example"}}, kBucketJson});
    EXPECT_EQ(refused.status, 403);
    EXPECT_FALSE(refused.header("Access-Control-Allow-Origin"));
    // The 403 came before the route ran: bucket b does not exist.
    EXPECT_EQ(server.get("/buckets"), "200 {}");
}

TEST(ExtensionCorsScope, LeavesAnUnknownExtensionOnlyTheBrowserWatchersCalls) {
    const TestServer server(memory_store(), {.cors_regex = {"moz-extension://trusted"}});
    // A bucket whose id has the prefix reserved for the browser watcher.
    const std::string own = "/api/0/buckets/hl-watcher-web-x";
    // Each of these gets a 204. Whether the browser may go on shows only in the cross-origin
    // headers.
    const auto preflight = [&](const char* method) {
        return test::HttpRequest{"OPTIONS", own, {{"Access-Control-Request-Method", method}}};
    };
    // `has_headers` says whether the answer carries Access-Control-Allow-Origin, without which a
    // browser hides it from the extension.
    struct {
        test::HttpRequest request;
        int status;
        bool has_headers;
    } cases[] = {
        {{"GET", "/api/0/info"}, 200, true},
        {{"POST", own, {}, kBucketJson}, 200, true},
        {{"POST", own + "/heartbeat?pulsetime=60", {}, event_json("0..0")}, 200, true},
        {{"POST", own + "/events", {}, "[]"}, 403, false},
        {{"GET", own}, 403, false},
        {{"DELETE", own}, 403, false},
        {{"POST", "/api/0/buckets/HL-WATCHER-WEB-x", {}, kBucketJson}, 403, false},
        {{"GET", "/api/0/info", {{"Origin", "MOZ-EXTENSION://abc"}}}, 200, true},
        {{"GET", "/api/0/export", {{"Origin", "MOZ-EXTENSION://abc"}}}, 403, false},
        {{"GET", "/api/0/export", {{"Origin", "moz-extension://trusted-1"}}}, 200, true},
        {preflight("post"), 204, true},
        {preflight("DELETE"), 204, false},
        {{"OPTIONS", own}, 204, false},
    };
    for (auto& [request, status, has_headers] : cases) {
        // Adds the default origin only where a case brings none, so the spellings in capitals and
        // the trusted one stay. It changes the requests, hence the loop variable that is not
        // const.
        request.headers.try_emplace("Origin", kExtension);
        const auto reply = server.send(request);
        EXPECT_EQ(reply.status, status) << request.method << ' ' << request.target;
        EXPECT_EQ(reply.header("Access-Control-Allow-Origin").has_value(), has_headers) << request.target;
    }
    // Even the list of buckets is closed to an unknown extension, and the message tells the user
    // how to open it.
    EXPECT_EQ(summary(server.send({"GET", "/api/0/buckets", {{"Origin", kExtension}}})),
              "403 This endpoint is not available to browser extension origins. "
              "Add the origin to 'cors_regex' in config.toml to allow it.");
}

// The desktop's log keeps nothing below info, and --verbose must show every check's refusals there.
TEST(Guards, LogTheirRefusalsAtInfo) {
    // One refusal each for the key, the origin and the extension check. The expected text starts
    // with the level and the target, so a line logged at another level would not be counted.
    const struct {
        HLConfig config;
        test::HttpRequest request;
        std::string line;
    } cases[] = {
        {{.auth = {"s3cret"}},
         {"GET", "/api/0/buckets"},
         "INFO hl_server::endpoints::apikey: API key check failed for /api/0/buckets"},
        {{},
         {"POST", "/api/0/buckets/b", {{"Origin", "https://evil.example"}}, kBucketJson},
         "INFO hl_server::endpoints::cors: Origin 'https://evil.example' not allowed, denying request"},
        {{},
         {"POST", "/api/0/buckets/b", {{"Origin", "moz-extension://unknown"}}, kBucketJson},
         "INFO hl_server::endpoints::extension_cors: Blocking extension origin"},
    };
    for (const auto& c : cases) {
        // A new capture and server for each case, so the counts start at zero and an earlier
        // refusal does not hold back a line.
        const test::LogCapture log;
        const TestServer server(memory_store(), c.config);
        // Three refusals in a row must leave a single line.
        for (int i = 0; i < 3; ++i) EXPECT_GE(server.send(c.request).status, 400) << c.line;
        EXPECT_EQ(log.count(c.line), 1U) << c.line;
    }
}

}  // namespace
}  // namespace hl::server
