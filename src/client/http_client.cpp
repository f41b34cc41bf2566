/*
 * Sends requests through libcurl and blocks until the reply is in. Each call borrows a session,
 * which is a curl handle with its open connection, and returns it to an idle list afterwards, so
 * calls in sequence reuse a connection and simultaneous ones each have their own. Within a session
 * the callbacks gather the reply into an Arrival, from which conclude makes a response or an
 * error. A status such as 404 is still a response here; error_for_status is the separate step that
 * turns it into a failure.
 */
#include "client/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "hl-base/text.h"
#include "hl-base/utf8.h"
#include "hl-http/message.h"

namespace hl::client {
namespace {

constexpr long kMaxRedirects = 10;

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

EasyHandle new_easy_handle() {
    // A static local is initialised once, even when several threads get here together. If that
    // fails, the handles are null and send reports a Builder error.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return {initialised ? curl_easy_init() : nullptr, curl_easy_cleanup};
}

// Null when memory has run out.
HeaderList headers_for(const Request& request, const HttpClient::Options& options) {
    // Without the empty header a large body would first ask for leave, which costs a round trip.
    std::vector<std::string> lines{"Expect:"};
    if (request.method == Method::Post) lines.emplace_back("Content-Type: application/json");
    if (options.authorization) lines.push_back("Authorization: " + *options.authorization);

    HeaderList list(nullptr, curl_slist_free_all);
    for (const std::string& line : lines) {
        // libcurl copies the line and returns the head of the list, which is new only the first
        // time. Resetting `list` to the same head again would free it. On failure the old list is
        // untouched, and `list` frees it.
        curl_slist* const head = curl_slist_append(list.get(), line.c_str());
        if (head == nullptr) return {nullptr, curl_slist_free_all};
        if (!list) list.reset(head);
    }
    return list;
}

// What has arrived so far of the last reply in a chain of interim replies and redirections.
struct Arrival {
    bool discard_body = false;
    bool head_complete = false;
    std::string reason;
    std::string body;
};

std::size_t on_header_line(char* data, std::size_t /*one*/, std::size_t size, void* context) {
    auto& arrival = *static_cast<Arrival*>(context);
    const std::string_view line = trim_end({data, size});
    if (line.starts_with("HTTP/")) {
        // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason starts at 13.
        // "HTTP/2 200" has no second space and gives an empty reason.
        const std::size_t code_end = line.find(' ', line.find(' ') + 1);
        arrival.reason = code_end == std::string_view::npos ? "" : utf8::lossy(line.substr(code_end + 1));
        // A new status line begins the next reply of the chain, so the blank line that ended the
        // previous head no longer counts.
        arrival.head_complete = false;
    } else if (line.empty()) {
        arrival.head_complete = true;
    }
    return size;
}

std::size_t on_body_data(char* data, std::size_t /*one*/, std::size_t size, void* context) {
    auto& arrival = *static_cast<Arrival*>(context);
    // Unwanted data is still reported as taken: a smaller count than `size` would make libcurl
    // abort the transfer.
    if (!arrival.discard_body) arrival.body.append(data, size);
    return size;
}

// Asked only when no final reply arrived. Time-outs, resets and refused connections all fall to
// the default.
ClientError::Kind kind_of(CURLcode code) {
    switch (code) {
        case CURLE_TOO_MANY_REDIRECTS: return ClientError::Kind::Redirect;
        case CURLE_URL_MALFORMAT:
        case CURLE_OUT_OF_MEMORY: return ClientError::Kind::Builder;
        default: return ClientError::Kind::Request;
    }
}

// Stands in when the status line gave no reason. A phrase that starts with "<" marks a status
// without a standard one.
std::string standard_reason(int status) {
    const std::string_view phrase = http::reason_phrase(status);
    return std::string(phrase.starts_with('<') ? "<unknown status code>" : phrase);
}

}  // namespace

// One request at a time, on a connection that stays open in between.
class HttpClient::Session {
public:
    ClientResult<Response> send(const Request& request, const Options& options) {
        const HeaderList headers = headers_for(request, options);
        if (!easy_ || !headers) return fail(ClientError{.kind = ClientError::Kind::Builder});

        // The handle gets pointers to `arrival`, `headers` and `error_text`, so all three must
        // live until the reset below.
        Arrival arrival{.discard_body = request.discard_reply};
        std::array<char, CURL_ERROR_SIZE> error_text{};
        prepare(request, options);
        set(CURLOPT_HTTPHEADER, headers.get());
        set(CURLOPT_HEADERDATA, &arrival);
        set(CURLOPT_WRITEDATA, &arrival);
        set(CURLOPT_ERRORBUFFER, error_text.data());

        const CURLcode code = curl_easy_perform(easy_.get());
        // libcurl does not fill the buffer for every error; the general text for the code then
        // serves.
        const std::string cause = error_text[0] != '\0' ? error_text.data() : curl_easy_strerror(code);
        // Must come before the reset, since conclude still asks the handle for the status and the
        // last address.
        auto outcome = conclude(request, std::move(arrival), code, cause);
        // The handle forgets its pointers into this frame and keeps the connection.
        curl_easy_reset(easy_.get());
        return outcome;
    }

private:
    // curl_easy_setopt is variadic and converts nothing, so a number must be passed as exactly the
    // type that the option expects, hence 1L and not 1.
    template <class Value>
    void set(CURLoption option, Value value) {
        curl_easy_setopt(easy_.get(), option, value);
    }

    void prepare(const Request& request, const Options& options) {
        // Rounded up, so that the caller's limit is not shortened: 1.2 ms becomes 2.
        const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(request.timeout.to_chrono());
        set(CURLOPT_URL, request.url.c_str());
        set(CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(timeout.count())));  // 0 would mean "never"
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_HEADERFUNCTION, on_header_line);
        set(CURLOPT_WRITEFUNCTION, on_body_data);
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, kMaxRedirects);
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // A write that a redirection turned into a GET would seem to have succeeded.
        set(CURLOPT_POSTREDIR, long{CURL_REDIR_POST_301 | CURL_REDIR_POST_302});
        // Otherwise libcurl would follow variables such as http_proxy by itself.
        if (!options.may_use_proxy) set(CURLOPT_PROXY, "");

        // libcurl does not copy the body but reads it from `request`, which outlives the blocking
        // call. The size is given, so the text needs no terminator.
        if (request.method == Method::Post) {
            set(CURLOPT_POSTFIELDS, request.json.data());
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json.size()));
        } else if (request.method == Method::Delete) {
            set(CURLOPT_CUSTOMREQUEST, "DELETE");
        }
    }

    // Has three outcomes: without a final reply, an error; with a final head but a broken body, a
    // response whose body holds the failure; else the whole response.
    ClientResult<Response> conclude(const Request& request, Arrival arrival, CURLcode code,
                                    const std::string& cause) const {
        long status = 0;
        long redirects = 0;
        const char* last_url = nullptr;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_COUNT, &redirects);
        // The text belongs to the handle, so it is copied into the response while the handle still
        // has it.
        curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &last_url);

        // An interim reply or a redirection is not yet the answer.
        const bool answered = arrival.head_complete && status >= 200 && status / 100 != 3;
        if (code != CURLE_OK && !answered) {
            return fail(ClientError{.kind = kind_of(code), .url = request.url, .cause = cause});
        }
        Response response{.status = static_cast<int>(status),
                          .reason = std::move(arrival.reason),
                          .url = redirects > 0 ? last_url : request.url,
                          .body = std::move(arrival.body)};
        // The status is kept, so a 404 whose body broke off can still be reported as a 404.
        if (code != CURLE_OK) response.body = fail(cause);
        return response;
    }

    EasyHandle easy_ = new_easy_handle();
};

HttpClient::HttpClient(Options options) : options_(std::move(options)) {}

// Defined here because destroying the idle sessions needs the complete Session type.
HttpClient::~HttpClient() = default;

// The mutex guards only the idle list. During the transfer the session belongs to this call alone,
// so a slow reply does not hold up other threads.
ClientResult<Response> HttpClient::send(const Request& request) const {
    std::unique_ptr<Session> session = take_session();
    auto response = session->send(request, options_);
    const std::lock_guard lock(mutex_);
    idle_.push_back(std::move(session));
    return response;
}

std::unique_ptr<HttpClient::Session> HttpClient::take_session() const {
    const std::lock_guard lock(mutex_);
    if (idle_.empty()) return std::make_unique<Session>();
    // The session returned last is taken first, as its connection is the likeliest to be still
    // open.
    std::unique_ptr<Session> session = std::move(idle_.back());
    idle_.pop_back();
    return session;
}

// Statuses outside 400 to 599 pass through unchanged, 304 among them. The error keeps the status,
// reason and address, but not the body.
ClientResult<Response> error_for_status(Response response) {
    if (response.status < 400 || response.status > 599) return response;
    return fail(
        ClientError{.kind = ClientError::Kind::Status,
                    .status = response.status,
                    .reason = response.reason.empty() ? standard_reason(response.status) : response.reason,
                    .url = std::move(response.url)});
}

}  // namespace hl::client
