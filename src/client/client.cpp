/*
 * Turns typed calls into HTTP requests to one server and its replies into values or errors.
 * `create` opens the connection that the other methods then share. Most methods build a URL or
 * request from it and pass that to `get`, which reads the reply as JSON, or to `write`, which
 * reports only success or failure. Both go through `send_request`, so a reply's status is judged
 * before its body is read. `wait_for_start` stands apart: it repeats the info request until the
 * server answers or time runs out.
 */
#include "client/client.h"

#include <algorithm>
#include <thread>

#include "client/connection.h"
#include "client/requests.h"
#include "hl-base/number.h"
#include "hl-base/percent.h"

namespace hl::client {
namespace {

using namespace std::chrono_literals;

// The pauses double up to the longest one: 100, 200, 400 and 800 ms, then 1 s each time.
constexpr Duration kFirstPause = 100ms;
constexpr Duration kLongestPause = 1s;
// Early pauses are too short to serve as a timeout as well, so an attempt gets at least this long
// unless the whole wait ends sooner.
constexpr Duration kShortestAttempt = 500ms;

// The status is looked at only if sending succeeded; a failure to send passes through unchanged.
ClientResult<Response> send_request(const Connection& connection, const Request& request) {
    return connection.send(request).and_then(error_for_status);
}

// T follows from the reader that is passed, so the reader alone decides what a call returns. A
// failed request goes into read_reply as it is.
template <class T>
ClientResult<T> get(const Connection& connection, std::string url,
                    Result<T, json::Error> (*read)(std::string_view)) {
    return read_reply(send_request(connection, {.url = std::move(url)}), ClientError::Kind::Decode, read);
}

ClientResult<> write(const Connection& connection, const Request& request) {
    HL_TRY(send_request(connection, request));
    return {};
}

// Gives the query with its leading "?", or nothing when no bound is set, so it can be appended to
// a URL that has no query yet. With only an end and a limit of 10 it reads "?end=...&limit=10".
std::string range_query(std::optional<Timestamp> start, std::optional<Timestamp> end,
                        std::optional<std::uint64_t> limit) {
    std::string query;
    const auto add = [&query](std::string_view key, std::string_view value) {
        // The separator depends on what has been added so far, not on the key. Values are encoded
        // because a timestamp contains characters such as ":".
        query += fmt::format("{}{}={}", query.empty() ? '?' : '&', key, form_encode(value));
    };
    if (start) add("start", format_timestamp_rfc3339(*start));
    if (end) add("end", format_timestamp_rfc3339(*end));
    if (limit) add("limit", std::to_string(*limit));
    return query;
}

// False when the server did not answer, which another attempt may mend.
Result<bool> server_answers(const Connection& connection, const Request& request) {
    const auto response = send_request(connection, request);
    if (!response) {
        // Only this kind of error counts as no answer yet. Any other is returned as a failure,
        // which ends the wait in wait_for_start.
        if (response.error().kind == ClientError::Kind::Request) return false;
        return fail(response.error().text());
    }
    if (!response->body) return false;
    // The reply must also read as the server's info; one that does not is a failure, not a reason
    // to try again.
    HL_TRY(read_info_json(*response->body).map_error(&json::Error::text));
    return true;
}

}  // namespace

Result<HlClient> HlClient::create(std::string_view host, std::uint16_t port, std::string_view name,
                                  const std::optional<std::string>& api_key) {
    HL_TRY_ASSIGN(
        auto connection,
        Connection::open(
            {.host = std::string(host), .port = port, .client_name = std::string(name), .api_key = api_key}));
    return HlClient(std::move(connection));
}

const std::string& HlClient::baseurl() const {
    return connection_->baseurl();
}

const std::string& HlClient::host_name() const {
    return connection_->host_name();
}

std::string HlClient::debug_text() const {
    return fmt::format("HlClient(baseurl={})", connection_->baseurl_debug_text());
}

// The limit covers attempts and pauses together. It is measured on the steady clock, so a change
// of the system time neither shortens nor stretches it.
Result<> HlClient::wait_for_start(Duration limit) const {
    const std::string url = connection_->build_api_url({"info"});
    const auto deadline = std::chrono::steady_clock::now() + limit.to_chrono();
    const auto time_left = [deadline] { return Duration(deadline - std::chrono::steady_clock::now()); };

    // With a limit of zero or less the body never runs, and the call fails without sending
    // anything.
    for (Duration pause = kFirstPause; time_left() > Duration();
         pause = std::min(pause + pause, kLongestPause)) {
        // With a pause of 100 ms the attempt may take 500 ms, but only 300 ms if that is all that
        // is left.
        const Duration timeout = std::min(std::max(pause, kShortestAttempt), time_left());
        // Returns at once on a failure; only `false` leads to another round.
        HL_TRY_ASSIGN(const bool answered, server_answers(*connection_, {.url = url, .timeout = timeout}));
        if (answered) return {};
        // Cut to the time left, so the last pause does not overrun the deadline. If the attempt
        // used up the rest, the sleep returns immediately.
        std::this_thread::sleep_for(std::min(pause, time_left()).to_chrono());
    }
    return fail("Server at {} not responding after {} seconds of retrying", url,
                format_double_plain(duration_as_seconds(limit)));
}

ClientResult<Info> HlClient::get_info() const {
    return get(*connection_, connection_->build_api_url({"info"}), read_info_json);
}

ClientResult<BucketMap> HlClient::get_buckets() const {
    return get(*connection_, connection_->build_api_url({"buckets", ""}), json::from_text<BucketMap>);
}

ClientResult<Bucket> HlClient::get_bucket(std::string_view bucket_id) const {
    return get(*connection_, connection_->build_api_url({"buckets", bucket_id}), read_bucket_json);
}

ClientResult<> HlClient::create_bucket(const Bucket& bucket) const {
    return write(*connection_, create_bucket_request(*connection_, bucket));
}

ClientResult<std::vector<Event>> HlClient::get_events(std::string_view bucket_id,
                                                      std::optional<Timestamp> start,
                                                      std::optional<Timestamp> end,
                                                      std::optional<std::uint64_t> limit) const {
    const std::string url = connection_->build_api_url({"buckets", bucket_id, "events"});
    return get(*connection_, url + range_query(start, end, limit), read_event_list_json);
}

ClientResult<Event> HlClient::get_event(std::string_view bucket_id, std::int64_t event_id) const {
    return get(*connection_,
               connection_->build_api_url({"buckets", bucket_id, "events", std::to_string(event_id)}),
               read_event_json);
}

ClientResult<std::int64_t> HlClient::get_event_count(std::string_view bucket_id,
                                                     std::optional<Timestamp> start,
                                                     std::optional<Timestamp> end) const {
    const std::string url = connection_->build_api_url({"buckets", bucket_id, "events", "count"});
    // The reply is a bare JSON number. A count takes no limit, hence the nullopt.
    return get(*connection_, url + range_query(start, end, std::nullopt), json::from_text<std::int64_t>);
}

ClientResult<> HlClient::insert_events(std::string_view bucket_id, std::span<const Event> events) const {
    Request request{.method = Method::Post,
                    .url = connection_->build_api_url({"buckets", bucket_id, "events"}),
                    .discard_reply = true};
    // Writes straight into the request's body. An empty span still sends a request, with an empty
    // list.
    json::Writer(request.json).list(events, serialize_event);
    return write(*connection_, request);
}

ClientResult<> HlClient::heartbeat(std::string_view bucket_id, const Event& event, double pulsetime) const {
    return write(*connection_, heartbeat_request(*connection_, bucket_id, event, pulsetime));
}

ClientResult<> HlClient::import_bucket(const Bucket& bucket) const {
    Request request{
        .method = Method::Post, .url = connection_->build_api_url({"import"}), .discard_reply = true};
    json::Writer out(request.json);
    // The import takes a map of buckets by id, so the single bucket is wrapped as {"buckets": {id:
    // bucket}}. Both objects must be closed before the request is sent.
    serialize_bucket(out.begin_object().key("buckets").begin_object().key(bucket.id), bucket);
    out.end_object().end_object();
    return write(*connection_, request);
}

ClientResult<> HlClient::delete_event(std::string_view bucket_id, std::int64_t event_id) const {
    const std::string url =
        connection_->build_api_url({"buckets", bucket_id, "events", std::to_string(event_id)});
    return write(*connection_, {.method = Method::Delete, .url = url, .discard_reply = true});
}

ClientResult<json::Value> HlClient::get_setting(std::string_view name) const {
    // Calls read_reply directly because setting_request supplies a whole request, while `get`
    // makes its own from a URL. The value may be of any JSON type.
    return read_reply(send_request(*connection_, setting_request(*connection_, name)),
                      ClientError::Kind::Decode, json::from_text<json::Value>);
}

}  // namespace hl::client
