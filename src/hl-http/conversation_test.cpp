#include "hl-http/conversation.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace hl::http {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A client that sends its text in pieces of one size and then closes its side.
struct ScriptedWire final : Wire {
    Result<std::size_t> receive(std::span<char> buffer) override {
        const std::size_t count = input.copy(buffer.data(), std::min(buffer.size(), piece_size));
        input.remove_prefix(count);
        return count;
    }
    Result<> send(std::string_view bytes) override {
        output += bytes;
        return {};
    }
    void finish_sending() override {}
    void abort() override { output += "<aborted>"; }

    std::string_view input;
    std::size_t piece_size = 0;
    std::string output;
};

Response handle(Request& request) {
    const std::string_view path = request.target.path();
    if (path == "/unread") return {.status = 304, .body = "never sent"};
    if (path == "/throw") throw std::bad_alloc();
    if (path == "/stream" || path == "/broken") {
        return {.stream = [whole = path == "/stream"](SendPiece send) {
            return send("0123456789") && send("") && send("!") && whole;
        }};
    }
    if (path.starts_with("/length/")) {
        const auto stream = [](SendPiece send) { return send("0123456789") && send("!"); };
        return {.stream = stream, .stream_length = std::stoull(std::string(path.substr(8)))};
    }
    const auto body = request.body.read(8);
    if (!body) return {.status = 400, .body = body.error()};
    return {.body = body->bytes + (body->cut ? "..." : "")};
}

std::string answers_to(std::string_view input, std::size_t piece_size = 1 << 20) {
    ScriptedWire wire;
    wire.input = input;
    wire.piece_size = piece_size;
    converse(wire, handle);
    return wire.output;
}

TEST(Conversation, AnswersRequestsInTurnHoweverTheirBytesArrive) {
    const std::string_view input =
        "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 8\r\n\r\n12345678\r\n"
        "POST /unread HTTP/1.1\r\nContent-Length: 18\r\n\r\nGET / HTTP/1.1\r\n\r\n"
        "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n1234567890"
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2;x=y\r\nab\r\n1\r\nc\r\n0\r\nTrailer: "
        "t\r\n\r\n"
        "POST / HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 1\r\n\r\nx"
        "HEAD /stream HTTP/1.1\r\n\r\n"
        "GET /stream HTTP/1.1\r\nConnection: close\r\n\r\n"
        "GET / HTTP/1.1\r\n\r\n";
    const std::string_view expected =
        "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n12345678"
        "HTTP/1.1 304 Not Modified\r\n\r\n"
        "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n12345678..."
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx"
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
        "a\r\n0123456789\r\n1\r\n!\r\n0\r\n\r\n";
    for (std::size_t piece_size = 1; piece_size <= input.size(); ++piece_size) {
        ASSERT_EQ(answers_to(input, piece_size), expected) << piece_size;
    }
}

TEST(Conversation, RefusesBadInputAndReadsNoFurther) {
    const std::string post = "POST / HTTP/1.1\r\n";
    std::string many_headers;
    for (int count = 0; count < 20'000; ++count) many_headers += "A: b\r\n";
    const std::pair<std::string, int> cases[] = {
        {"\x16\x03\x01", 400},
        {"GET / HTTP/2.0\r\n\r\n", 400},
        {post + "Content-Length: -1\r\n\r\n", 400},
        {post + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {post + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {post + "Transfer-Encoding: gzip\r\n\r\n", 400},
        {post + "Host: localhost\r\nHost: evil.example\r\n\r\n", 400},
        {post + "host: localhost\r\nA: b\r\nHOST: localhost\r\n\r\n", 400},
        {post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {post + "Transfer-Encoding: chunked\r\n\r\n1;" + std::string(100'000, 'x'), 400},
        {"GET /" + std::string(100'000, 'x'), 431},
        {post + many_headers + "\r\n", 431},
    };
    for (const auto& [input, status] : cases) {
        const std::string output = answers_to(input + "GET / HTTP/1.1\r\n\r\n", 1000);
        EXPECT_THAT(output, StartsWith(fmt::format("HTTP/1.1 {} ", status))) << input.substr(0, 80);
        EXPECT_EQ(output.rfind("HTTP/1.1"), 0U) << input.substr(0, 80);
    }
}

TEST(Conversation, TellsTheHandlerOfABodyThatBreaksOff) {
    EXPECT_THAT(answers_to("POST / HTTP/1.1\r\nContent-Length: 999999999999999\r\n\r\n12"),
                EndsWith("unexpected end of the body"));
}

TEST(Conversation, DoesNotInviteABodyThatNobodyReads) {
    EXPECT_EQ(answers_to("POST /unread HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 1\r\n\r\n"),
              "HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n");
}

TEST(Conversation, NeverPassesAPartOfAStreamOffAsTheWhole) {
    EXPECT_THAT(answers_to("GET /broken HTTP/1.1\r\n\r\n"), EndsWith("!\r\n<aborted>"));
    EXPECT_THAT(answers_to("GET /broken HTTP/1.0\r\n\r\n"), EndsWith("\r\n\r\n0123456789!<aborted>"));
    EXPECT_THAT(answers_to("GET /stream HTTP/1.0\r\n\r\n"), EndsWith("close\r\n\r\n0123456789!"));
}

TEST(Conversation, SendsAStreamOfKnownLengthWithItAndFailsOneThatBreaksIt) {
    const std::pair<int, std::string_view> cases[] = {
        {11, "0123456789!"}, {12, "0123456789!<aborted>"}, {10, "0123456789<aborted>"}};
    for (const std::string_view version : {"1.0", "1.1"}) {
        for (const auto& [length, body] : cases) {
            const std::string output =
                answers_to(fmt::format("GET /length/{} HTTP/{}\r\n\r\n", length, version));
            EXPECT_THAT(output, HasSubstr(fmt::format("\r\nContent-Length: {}\r\n", length))) << version;
            EXPECT_THAT(output, EndsWith(fmt::format("\r\n\r\n{}", body))) << version << " " << length;
        }
    }
}

TEST(Conversation, GoesOnAfterAHandlerHasRunOutOfMemory) {
    const std::string output = answers_to("GET /throw HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n\r\n");
    EXPECT_THAT(output, StartsWith("HTTP/1.1 500 "));
    EXPECT_THAT(output, HasSubstr("HTTP/1.1 200 OK"));
}

}  // namespace
}  // namespace hl::http
