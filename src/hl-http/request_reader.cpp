#include "hl-http/request_reader.h"

#include <algorithm>
#include <boost/beast/http/basic_parser.hpp>
#include <chrono>
#include <cstring>
#include <limits>

#include "hl-base/text.h"

namespace hl::http {
namespace {

namespace beast = boost::beast;
using beast::error_code;

// Also the most that the head of a request, or the line before a chunk, may take.
constexpr std::size_t kBufferSize = std::size_t{64} << 10;
constexpr std::uint64_t kMaxSkippedBody = std::uint64_t{1} << 20;
constexpr std::chrono::seconds kMaxDrainTime{10};

}  // namespace

// Beast checks the syntax and the framing; this collects what it finds.
class RequestReader::Parser final : public beast::http::basic_parser<true> {
public:
    Parser() {
        header_limit(kBufferSize);
        body_limit(std::numeric_limits<std::uint64_t>::max());
    }

    // Takes from the front of `input` as much as it can make sense of. False when that needs more input.
    Result<bool, error_code> feed(std::string_view& input) {
        if (input.empty()) return false;
        error_code error;
        input.remove_prefix(put(boost::asio::buffer(input), error));
        if (error && error != beast::http::error::need_more) return fail(error);
        return !error;
    }

    std::string method;
    std::string target;
    bool is_http_1_0 = false;
    Headers headers;
    int host_fields = 0;

    std::size_t keep_limit = 0;  // body bytes beyond it are dropped
    Body body;

private:
    void on_request_impl(beast::http::verb, beast::string_view method_text, beast::string_view target_text,
                         int version, error_code&) override {
        method = method_text;
        target = target_text;
        is_http_1_0 = version == 10;
    }

    void on_field_impl(beast::http::field field, beast::string_view name, beast::string_view value,
                       error_code&) override {
        if (is_header_done()) return;  // the rest are trailers
        headers.add(name, value);
        if (field == beast::http::field::host) ++host_fields;
    }

    std::size_t on_body_impl(beast::string_view piece, error_code&) override {
        keep(piece);
        return piece.size();
    }

    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view piece, error_code& error) override {
        return on_body_impl(piece, error);
    }

    void on_response_impl(int, beast::string_view, int, error_code&) override {}
    void on_header_impl(error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
    void on_chunk_header_impl(std::uint64_t, beast::string_view, error_code&) override {}
    void on_finish_impl(error_code&) override {}

    // Memory follows what has arrived, never what the client has merely announced.
    void keep(std::string_view piece) {
        const std::size_t room = keep_limit - body.bytes.size();
        body.cut = body.cut || piece.size() > room;
        body.bytes.append(piece.substr(0, room));
    }
};

RequestReader::RequestReader(Wire& wire)
    : wire_(wire),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)),
      unparsed_(buffer_.get(), 0) {}

RequestReader::~RequestReader() = default;

Result<Request, std::optional<int>> RequestReader::next() {
    parser_ = std::make_unique<Parser>();
    for (std::size_t head_size = 0; !parser_->is_header_done();) {
        const std::size_t offered = unparsed_.size();
        // Some clients put a line end after a body.
        if (!parser_->got_some())
            unparsed_.remove_prefix(std::min(unparsed_.find_first_not_of("\r\n"), offered));
        const auto fed = parser_->feed(unparsed_);
        if (!fed) return fail(fed.error() == beast::http::error::header_limit ? 431 : 400);
        if (*fed) continue;

        head_size += offered - unparsed_.size();
        if (head_size + unparsed_.size() >= kBufferSize) return fail(431);
        const auto received = receive_more();
        if (received == 0 && parser_->got_some()) return fail(400);
        if (!received || received == 0) return fail(std::nullopt);
    }
    // Nobody could tell where such a body ends.
    if (parser_->headers.find("Transfer-Encoding") && !parser_->chunked()) return fail(400);
    // Checks of the host look at one of them, and a proxy or the client may mean the other.
    if (parser_->host_fields > 1) return fail(400);

    expects_continue_ =
        equals_ignoring_ascii_case(parser_->headers.find("Expect").value_or(""), "100-continue");
    return Request{std::move(parser_->method), Target(parser_->target), std::move(parser_->headers), *this,
                   parser_->is_http_1_0};
}

std::optional<std::uint64_t> RequestReader::declared_length() const {
    if (parser_->chunked()) return std::nullopt;
    return parser_->content_length().value_or(0);
}

Result<Body> RequestReader::read(std::size_t limit) {
    broken_ = true;
    if (awaits_continue()) HL_TRY(wire_.send("HTTP/1.1 100 Continue\r\n\r\n"));
    expects_continue_ = false;
    parser_->keep_limit = limit;
    while (!parser_->is_done() && !parser_->body.cut) HL_TRY(parse_body());
    broken_ = false;
    parser_->keep_limit = 0;
    return std::exchange(parser_->body, {});
}

bool RequestReader::is_http_1_0() const {
    return parser_->is_http_1_0;
}

bool RequestReader::can_keep_alive() const {
    if (broken_ || !parser_->keep_alive()) return false;
    // A client that was never told to continue may send its body or not.
    return parser_->is_done() ||
           (!awaits_continue() && !parser_->chunked() && declared_length() <= kMaxSkippedBody);
}

Result<> RequestReader::skip_body() {
    while (!parser_->is_done()) HL_TRY(parse_body());
    return {};
}

void RequestReader::drain() {
    const auto deadline = std::chrono::steady_clock::now() + kMaxDrainTime;
    while (wire_.receive({buffer_.get(), kBufferSize}).value_or(0) > 0 &&
           std::chrono::steady_clock::now() < deadline) {
    }
}

Result<> RequestReader::parse_body() {
    const auto fed = parser_->feed(unparsed_);
    if (!fed) return fail(fed.error().message());
    if (*fed) return {};
    if (unparsed_.size() == kBufferSize) return fail("chunk header too long");
    HL_TRY_ASSIGN(const std::size_t received, receive_more());
    if (received == 0) return fail("unexpected end of the body");
    return {};
}

Result<std::size_t> RequestReader::receive_more() {
    const std::size_t kept = unparsed_.size();
    std::memmove(buffer_.get(), unparsed_.data(), kept);
    const auto received = wire_.receive({buffer_.get() + kept, kBufferSize - kept});
    unparsed_ = {buffer_.get(), kept + received.value_or(0)};
    return received;
}

bool RequestReader::awaits_continue() const {
    return expects_continue_ && !is_http_1_0() && !parser_->is_done();
}

}  // namespace hl::http
