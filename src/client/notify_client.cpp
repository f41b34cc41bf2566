#include "client/notify_client.h"

#include "client/connection.h"
#include "client/requests.h"
#include "hl-base/bounded_log.h"
#include "hl-base/text.h"
#include "hl-models/requests.h"

namespace hl::client {
namespace {

// The server's description without its profile, of which this client knows nothing.
struct PlainInfo : Info {};

bool read(record::Source& in, PlainInfo& info) {
    return read_record(in, "Info", record::required("hostname", info.hostname),
                       record::required("version", info.version), record::required("testing", info.testing),
                       record::required("device_id", info.device_id));
}

template <class T>
ClientResult<T> read_as(const ClientResult<Response>& response) {
    return read_reply(response, ClientError::Kind::Body, json::from_text<T>);
}

// An error object is no list of results: the user needs what the server said, not that the reply did not
// read.
ClientResult<json::Array> read_query_results(const ClientResult<Response>& response) {
    if (!response) return fail(response.error());
    const auto status = error_for_status(*response);
    if (status) return read_as<json::Array>(response);
    std::string cause =
        fmt::format("the server answered {} {}", status.error().status, status.error().reason);
    const auto error = json::from_text<json::Value>(response->body.value_or(""));
    const json::Value* message = error ? error->find("message") : nullptr;
    if (message != nullptr && message->as_string() != nullptr)
        cause += ": " + log::quoted_part(*message->as_string());
    return fail(ClientError{.kind = ClientError::Kind::Decode, .cause = std::move(cause)});
}

}  // namespace

const std::string& NotifyClient::host_name() const {
    return connection_->host_name();
}

ClientResult<> NotifyClient::get_info() const {
    HL_TRY(read_as<PlainInfo>(connection_->send({.url = connection_->build_api_url({"info"})})));
    return {};
}

ClientResult<json::Value> NotifyClient::get_setting(std::string_view key) const {
    return read_as<json::Value>(
        connection_->send(setting_request(*connection_, key)).and_then(error_for_status));
}

ClientResult<json::Array> NotifyClient::query(std::string_view program,
                                              const std::vector<TimeInterval>& periods) const {
    Request request{.method = Method::Post, .url = connection_->build_api_url({"query"})};
    json::Writer out(request.json);
    out.begin_object().member("query", split(program, "\n")).key("timeperiods").begin_array();
    for (const TimeInterval& period : periods) out.value(format_time_interval(period));
    out.end_array().end_object();
    return read_query_results(connection_->send(request));
}

ClientResult<> NotifyClient::create_bucket(std::string_view bucket_id, std::string_view type) const {
    const Bucket bucket{.id = std::string(bucket_id),
                        ._type = std::string(type),
                        .client = connection_->client_name(),
                        .hostname = connection_->host_name()};
    HL_TRY(connection_->send(create_bucket_request(*connection_, bucket)));
    return {};
}

ClientResult<> NotifyClient::heartbeat(std::string_view bucket_id, const Event& event,
                                       double pulsetime) const {
    HL_TRY(connection_->send(heartbeat_request(*connection_, bucket_id, event, pulsetime)));
    return {};
}

}  // namespace hl::client
