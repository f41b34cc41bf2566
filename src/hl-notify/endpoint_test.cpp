/*
 * Sends requests over loopback connections to a listener that runs the endpoint, then compares the
 * reply, the queue and the log. Nothing empties the queue but the tests themselves, so it is full
 * after ten accepted posts. The clock stands still until a test advances it, and that decides
 * which refusals get a log line and which are only counted.
 */
#include "hl-notify/endpoint.h"

#include "hl-notify/fixture_test.h"
#include "support/http.h"
#include "support/log_capture.h"
#include "support/results.h"

namespace hl::notify {
namespace {

using namespace test;

class NotifyEndpoint : public ::testing::Test {
protected:
    // Gives the status and body as one text, such as "200 OK". The content type is checked here,
    // so that it holds for refusals too.
    std::string answer_to(const HttpRequest& request) {
        const HttpReply reply = http_request(listener_->port(), request);
        EXPECT_EQ(reply.header("content-type"), "text/plain; charset=UTF-8");
        return fmt::format("{} {}", reply.status, reply.body);
    }
    // The query is there to show that the path alone picks the endpoint.
    std::string post(std::string body) {
        return answer_to({"POST", "/notify?from=test", {}, std::move(body)});
    }

    const std::string good_ = R"({"title":"T","message":"M"})";
    // Writes the request by hand, so that a test can choose the version and leave Host out. A
    // field passed in `headers` has to bring its own line end.
    std::string raw_post(std::string_view target, std::string_view version, std::string_view headers = "") {
        HttpConnection connection(listener_->port());
        connection.send(fmt::format("POST {} {}\r\n{}Content-Length: {}\r\n\r\n{}", target, version, headers,
                                    good_.size(), good_));
        const HttpReply reply = connection.receive();
        return fmt::format("{} {}", reply.status, reply.body);
    }

    NotificationQueue queue_;
    FakeClock clock_;
    // Declared last and so destroyed first, while the queue and the clock that its handler refers
    // to still exist.
    std::unique_ptr<http::Listener> listener_ =
        must(http::Listener::start({}, notify_endpoint(queue_, clock_)));
};

TEST_F(NotifyEndpoint, QueuesWhatIsPosted) {
    // Fields may come in any order, unknown ones are passed over, and an empty sender stays
    // distinct from none. In the last case the 27 bytes of `good_` and 65509 spaces make exactly
    // 65536, so the cut removes just the words after them and the rest is valid JSON.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {good_, std::nullopt},
        {R"({"other":[],"sender":"","message":"M","title":"T"})", ""},
        {R"(["T","M",null])", std::nullopt},
        {good_ + std::string(65'536 - good_.size(), ' ') + "beyond the cut", std::nullopt},
    };
    for (const auto& [body, sender] : cases) {
        EXPECT_EQ(post(body), "200 OK");
        const Notification queued = queue_.try_receive().value();
        EXPECT_EQ(std::tie(queued.title, queued.message, queued.sender), std::tuple("T", "M", sender));
    }
}

TEST_F(NotifyEndpoint, RefusesAnythingElse) {
    EXPECT_EQ(answer_to({"GET", "/notify"}), "404 Not Found");
    for (const char* target : {"/notify/", "/Notify", "//notify"}) {
        EXPECT_EQ(answer_to({"POST", target, {}, good_}), "404 Not Found");
    }
    // An object may leave out the sender, but an array has to fill all three places. A title given
    // twice is refused too.
    for (const char* body :
         {"", R"({"title":"T"})", R"(["T","M"])", R"({"title":"T","title":"T","message":"M"})"}) {
        EXPECT_EQ(post(body), "400 Invalid JSON") << body;
    }
    // Here the cut falls inside the object: after 65530 spaces only six of its bytes are kept,
    // `{"titl`, which do not parse.
    EXPECT_EQ(post(std::string(65'530, ' ') + good_), "400 Invalid JSON");
    // The byte 0xFF never occurs in UTF-8, so this body fails before it is parsed, hence the other
    // reply.
    EXPECT_EQ(post("[\"\xff\"]"), "400 Failed to read body");
    EXPECT_EQ(queue_.size(), 0U);
}

TEST_F(NotifyEndpoint, RefusesWebPagesAndNamesThatAreNotLoopback) {
    // An Origin is refused whatever it holds, even "null" or a loopback address. The GET of
    // another path gets 403 and not 404, because this check comes before the look at method and
    // path. Host names are compared strictly: capitals, a trailing dot or another 127 address do
    // not pass.
    const HttpRequest refused[] = {
        {"POST", "/notify", {{"Origin", "https://evil.example"}}, good_},
        {"POST", "/notify", {{"Origin", "null"}}, good_},
        {"POST", "/notify", {{"origin", "http://127.0.0.1:5600"}}, good_},
        {"GET", "/elsewhere", {{"Origin", "https://evil.example"}}},
        {"POST", "/notify", {{"Host", "evil.example"}}, good_},
        {"POST", "/notify", {{"Host", "evil.example:5667"}}, good_},
        {"POST", "/notify", {{"Host", "LOCALHOST"}}, good_},
        {"POST", "/notify", {{"Host", "localhost."}}, good_},
        {"POST", "/notify", {{"Host", "127.0.0.2"}}, good_},
        {"POST", "/notify", {{"Host", "[::2]:5667"}}, good_},
        {"POST", "/notify", {{"Host", ""}}, good_},
        // Whoever reads such a port may find another host in it.
        {"POST", "/notify", {{"Host", "localhost:abc"}}, good_},
        {"POST", "/notify", {{"Host", "127.0.0.1:1@evil.example"}}, good_},
        {"POST", "/notify", {{"Host", "localhost:1, evil.example"}}, good_},
        {"POST", "/notify", {{"Host", "[::1]5667"}}, good_},
        // The host of a target in absolute form counts, and so does the field beside it.
        {"POST", "http://evil.example/notify", {{"Host", "localhost"}}, good_},
        {"POST", "HTTP://evil.example:5667/notify", {{"Host", "localhost"}}, good_},
        {"POST", "http://localhost:1@evil.example/notify", {{"Host", "localhost"}}, good_},
        {"POST", "http://127.0.0.1:5667/notify?from=x", {{"Host", "evil.example"}}, good_},
        {"POST", "http://localhost/notify", {{"Host", "localhost."}}, good_},
    };
    for (const HttpRequest& request : refused) {
        // Each entry above has at least one header, which the message relies on when it reads the
        // first.
        EXPECT_EQ(answer_to(request), "403 Forbidden")
            << request.target << " " << request.headers.begin()->second;
    }
    // HTTP/1.0 may leave Host out, but the host in the target is still checked.
    EXPECT_EQ(raw_post("http://evil.example/notify", "HTTP/1.0"), "403 Forbidden");
    // HTTP/1.1 makes the field a duty, so that a server of several names can tell which is meant.
    EXPECT_EQ(raw_post("/notify", "HTTP/1.1"), "400 Bad Request");
    // A loopback name in the target does not stand in for the missing field.
    EXPECT_EQ(raw_post("http://localhost/notify", "HTTP/1.1"), "400 Bad Request");
    EXPECT_EQ(queue_.size(), 0U);

    // A port may be any number or, after a bare colon, empty.
    for (const char* host :
         {"localhost", "localhost:5667", "127.0.0.1", "127.0.0.1:1", "[::1]:5667", "localhost:"}) {
        EXPECT_EQ(answer_to({"POST", "/notify", {{"Host", host}}, good_}), "200 OK") << host;
    }
    EXPECT_EQ(answer_to({"POST", "http://127.0.0.1:5667/notify?from=x", {{"Host", "localhost"}}, good_}),
              "200 OK");
    EXPECT_EQ(raw_post("/notify", "HTTP/1.0"), "200 OK");
    EXPECT_EQ(raw_post("http://localhost/notify", "HTTP/1.0"), "200 OK");
    // Six from the loop, one in absolute form and two over HTTP/1.0. That is one short of the
    // limit of ten, so none of them could meet a full queue.
    EXPECT_EQ(queue_.size(), 9U);
}

// A page that loops its requests would otherwise write a line for each.
TEST_F(NotifyEndpoint, LogsRefusalsAtABoundedRate) {
    const test::LogCapture log;
    // The clock does not move during these hundred refusals, so the first is logged and 99 are
    // only counted. Refusals for different reasons share the one allowance.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(answer_to({"POST", "/notify", {{"Origin", "https://evil.example"}}, good_}),
                  "403 Forbidden");
        EXPECT_EQ(answer_to({"POST", "/notify", {{"Host", "evil.example"}}, good_}), "403 Forbidden");
    }
    clock_.advance(59s);
    // One second too early for a new line, so this becomes the hundredth that is held back.
    EXPECT_EQ(raw_post("/notify", "HTTP/1.1"), "400 Bad Request");
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{
                  "WARN hl_notify: Refused a notification from a web page (Origin 'https://evil.example')"});

    // A full minute after the logged line the next refusal may be logged again. It adds two lines,
    // the count of 100 and its own, which makes three in all. The stray byte in the name appears
    // escaped.
    clock_.advance(1s);
    EXPECT_EQ(answer_to({"POST", "/notify", {{"Host", "evil.example\x85"}}, good_}), "403 Forbidden");
    EXPECT_EQ(log.count("100 more refused requests were not logged"), 1U);
    EXPECT_EQ(log.count(R"(Host header 'evil.example\x{85}' not allowed, denying request)"), 1U);
    EXPECT_EQ(log.lines().size(), 3U);

    // A count still pending when the endpoint stops is told then.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(raw_post("/notify", "HTTP/1.1"), "400 Bad Request");
    // Stopping the listener lets go of the last copy of the handler, and the seven refusals of the
    // current minute are then told in one line.
    listener_.reset();
    EXPECT_EQ(log.lines().back(), "WARN hl_notify: 7 more refused requests were not logged");
    EXPECT_EQ(log.lines().size(), 4U);
}

// A program that loops its posts, full or broken, must not fill the disk either.
TEST_F(NotifyEndpoint, LogsBadRequestsAtABoundedRateAndCutsWhatTheyQuote) {
    const test::LogCapture log;
    const std::string title(2'000, 't');
    const std::string sender(60'000, 's');
    // About 62000 bytes, so it stays below the body limit and is read whole. The doubled braces
    // are fmt's way of writing single ones.
    const std::string long_post =
        fmt::format(R"({{"title":"{}","message":"M","sender":"{}"}})", title, sender);
    // Fills the queue, so that each later post of this body is refused.
    for (int waiting = 0; waiting < 10; ++waiting) EXPECT_EQ(post(long_post), "200 OK");
    // Sixty refusals at one instant: the first, for the full queue, is logged and 59 are held
    // back. The broken bodies still get 400, since a body is read and parsed before the queue is
    // looked at.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(post(long_post), "429 Too Many Requests (Buffer Full)");
        EXPECT_EQ(post(R"({"title":"T"})"), "400 Invalid JSON");
        EXPECT_EQ(post("[\"\xff\"]"), "400 Failed to read body");
    }
    // A quoted text keeps its first 200 bytes and then states its full length.
    const std::string cut = std::string(200, 's') + "… (60000 bytes)";
    EXPECT_EQ(
        log.count(fmt::format(R"(Successfully queued HTTP notification request from "{}": {}… (2000 bytes))",
                              cut, std::string(200, 't'))),
        10U);
    EXPECT_EQ(log.count("queue full (len: 10, sender: " + cut + ")"), 1U);
    // Ten lines for the accepted posts, which are not held back, and one for the first refusal.
    EXPECT_EQ(log.lines().size(), 11U);

    clock_.advance(1min);
    EXPECT_EQ(post("{"), "400 Invalid JSON");
    EXPECT_EQ(log.count("59 more refused requests were not logged"), 1U);
    EXPECT_EQ(log.count("Invalid JSON in request body: "), 1U);
    // Two quotes of some 200 bytes each and the words around them stay well below this, although
    // the sender alone had 60000.
    for (const std::string& line : log.lines()) EXPECT_LT(line.size(), 1'000U);
}

TEST_F(NotifyEndpoint, LogsWhatItIsSentWithinItsOwnLine) {
    const test::LogCapture log;
    // The escapes are JSON's, so the title that arrives holds a real carriage return and line
    // feed, and the sender a real zero character.
    EXPECT_EQ(
        post(
            R"({"title":"T\r\n[2025-01-01 00:00:00 ERROR hl_notify] forged","message":"M","sender":"a\u0000b"})"),
        "200 OK");
    EXPECT_EQ(
        log.count(
            R"(Successfully queued HTTP notification request from "a\0b": T\r\n[2025-01-01 00:00:00 ERROR hl_notify] forged)"),
        1U);
    // Escaping is for the log alone: the queued title keeps its line break.
    EXPECT_EQ(queue_.try_receive()->title, "T\r\n[2025-01-01 00:00:00 ERROR hl_notify] forged");
}

TEST_F(NotifyEndpoint, TakesNoMoreThanTheWorkerCanShow) {
    for (int waiting = 0; waiting < 10; ++waiting) EXPECT_EQ(post(good_), "200 OK");
    EXPECT_EQ(post(good_), "429 Too Many Requests (Buffer Full)");
    // Frees one place, so that the next post gets past the check for a full queue and meets the
    // closed one. With ten still waiting it would get 429 again.
    std::ignore = queue_.try_receive();
    queue_.close();
    EXPECT_EQ(post(good_), "503 Service Unavailable");
}

}  // namespace
}  // namespace hl::notify
