#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "hl-http/message.h"
#include "hl-http/wire.h"

namespace hl::http {

// Takes one request after another off a wire.
class RequestReader final : public BodyReader {
public:
    explicit RequestReader(Wire& wire);
    ~RequestReader();

    // The next request, up to its body. The error is the status that the client has earned, or none when it
    // has simply left.
    [[nodiscard]] Result<Request, std::optional<int>> next();

    [[nodiscard]] std::optional<std::uint64_t> declared_length() const override;
    [[nodiscard]] Result<Body> read(std::size_t limit) override;

    // Of the latest request. HTTP/1.0 knows neither chunks nor interim answers.
    [[nodiscard]] bool is_http_1_0() const;
    // Whether the client wants to go on, and what is left of the body is worth passing over for that.
    [[nodiscard]] bool can_keep_alive() const;
    [[nodiscard]] Result<> skip_body();

    // Throws away what the client still sends, for a while.
    void drain();

private:
    class Parser;

    [[nodiscard]] Result<> parse_body();
    [[nodiscard]] Result<std::size_t> receive_more();
    [[nodiscard]] bool awaits_continue() const;

    Wire& wire_;
    std::unique_ptr<char[]> buffer_;
    std::string_view unparsed_;  // within `buffer_`
    std::unique_ptr<Parser> parser_;
    bool expects_continue_ = false;
    bool broken_ = false;
};

}  // namespace hl::http
