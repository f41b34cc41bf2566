// Plain HTTP requests, in which a reply of any status is a reply. The only code that knows libcurl.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/client_error.h"
#include "hl-base/time.h"

namespace hl::client {

enum class Method { Get, Post, Delete };

struct Request {
    Method method = Method::Get;
    std::string url;
    std::string json;                              // the body of a POST
    bool discard_reply = false;                    // the reply's body is not kept
    Duration timeout = std::chrono::seconds(120);  // from connecting until the last byte of the reply
};

struct Response {
    int status = 0;
    std::string reason;
    std::string url;           // after redirections
    Result<std::string> body;  // the error says why it broke off
};

// An error of the kind `Status` when the status is from 400 to 599.
[[nodiscard]] ClientResult<Response> error_for_status(Response response);

// Any thread may send, and no request waits for another. Connections are kept alive, and there are never more
// of them than there have been requests at one time.
class HttpClient {
public:
    struct Options {
        std::optional<std::string> authorization;  // the header's value, for every request
        bool may_use_proxy = true;                 // the one that the environment names
    };

    explicit HttpClient(Options options);
    ~HttpClient();

    [[nodiscard]] ClientResult<Response> send(const Request& request) const;

private:
    class Session;

    [[nodiscard]] std::unique_ptr<Session> take_session() const;

    Options options_;
    mutable std::mutex mutex_;
    mutable std::vector<std::unique_ptr<Session>> idle_;
};

}  // namespace hl::client
