#include "hl-notify/endpoint.h"

#include "support/http.h"
#include "support/log_capture.h"
#include "support/results.h"

namespace hl::notify {
namespace {

using namespace test;

class NotifyEndpoint : public ::testing::Test {
protected:
    std::string answer_to(const HttpRequest& request) {
        const HttpReply reply = http_request(listener_->port(), request);
        EXPECT_EQ(reply.header("content-type"), "text/plain; charset=UTF-8");
        return fmt::format("{} {}", reply.status, reply.body);
    }
    std::string post(std::string body) {
        return answer_to({"POST", "/notify?from=test", {}, std::move(body)});
    }

    const std::string good_ = R"({"title":"T","message":"M"})";
    NotificationQueue queue_;
    std::unique_ptr<http::Listener> listener_ = must(http::Listener::start({}, notify_endpoint(queue_)));
};

TEST_F(NotifyEndpoint, QueuesWhatIsPosted) {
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
    for (const char* body :
         {"", R"({"title":"T"})", R"(["T","M"])", R"({"title":"T","title":"T","message":"M"})"}) {
        EXPECT_EQ(post(body), "400 Invalid JSON") << body;
    }
    EXPECT_EQ(post(std::string(65'530, ' ') + good_), "400 Invalid JSON");
    EXPECT_EQ(post("[\"\xff\"]"), "400 Failed to read body");
    EXPECT_EQ(queue_.size(), 0U);
}

TEST_F(NotifyEndpoint, RefusesWebPagesAndNamesThatAreNotLoopback) {
    const std::map<std::string, std::string> refused[] = {
        {{"Origin", "https://evil.example"}},
        {{"Origin", "null"}},
        {{"origin", "http://127.0.0.1:5600"}},
        {{"Host", "evil.example"}},
        {{"Host", "evil.example:5667"}},
        {{"Host", "LOCALHOST"}},
        {{"Host", "localhost."}},
        {{"Host", "127.0.0.2"}},
        {{"Host", "[::1]:5667"}},
        {{"Host", ""}},
    };
    for (const auto& headers : refused) {
        EXPECT_EQ(answer_to({"POST", "/notify", headers, good_}), "403 Forbidden") << headers.begin()->second;
    }
    EXPECT_EQ(answer_to({"GET", "/elsewhere", {{"Origin", "https://evil.example"}}}), "403 Forbidden");
    EXPECT_EQ(queue_.size(), 0U);

    for (const char* host : {"localhost", "localhost:5667", "127.0.0.1", "127.0.0.1:1"}) {
        EXPECT_EQ(answer_to({"POST", "/notify", {{"Host", host}}, good_}), "200 OK") << host;
    }
    test::HttpConnection without_host(listener_->port());
    without_host.send(
        fmt::format("POST /notify HTTP/1.0\r\nContent-Length: {}\r\n\r\n{}", good_.size(), good_));
    EXPECT_EQ(without_host.receive().status, 200);
    EXPECT_EQ(queue_.size(), 5U);
}

TEST_F(NotifyEndpoint, LogsWhatItIsSentWithinItsOwnLine) {
    const test::LogCapture log;
    EXPECT_EQ(
        post(
            R"({"title":"T\r\n[2025-01-01 00:00:00 ERROR hl_notify] forged","message":"M","sender":"a\u0000b"})"),
        "200 OK");
    EXPECT_EQ(
        log.count(
            R"(Successfully queued HTTP notification request from "a\0b": T\r\n[2025-01-01 00:00:00 ERROR hl_notify] forged)"),
        1U);
    EXPECT_EQ(queue_.try_receive()->title, "T\r\n[2025-01-01 00:00:00 ERROR hl_notify] forged");
}

TEST_F(NotifyEndpoint, TakesNoMoreThanTheWorkerCanShow) {
    for (int waiting = 0; waiting < 10; ++waiting) EXPECT_EQ(post(good_), "200 OK");
    EXPECT_EQ(post(good_), "429 Too Many Requests (Buffer Full)");
    std::ignore = queue_.try_receive();
    queue_.close();
    EXPECT_EQ(post(good_), "503 Service Unavailable");
}

}  // namespace
}  // namespace hl::notify
