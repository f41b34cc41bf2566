#include "hl-server/endpoints/answers.h"

#include "hl-base/json_writer.h"
#include "hl-base/utf8.h"

namespace hl::server {

http::Response respond_json(std::string text) {
    return http::make_response(200, kJsonType, std::move(text));
}

http::Response respond_error_json(const HttpErrorJson& error) {
    // The system's own error texts need not be UTF-8.
    const json::Object body{{"message", utf8::lossy(error.message)}};
    return http::make_response(error.status, kJsonType, json::to_text(body));
}

HttpErrorJson catcher_error(int status, std::string_view description) {
    const std::string_view reason = http::reason_phrase(status);
    return {status, description.empty() ? std::string(reason) : fmt::format("{}: {}", reason, description)};
}

HttpErrorJson datastore_error_response(const datastore::DatastoreError& error) {
    using enum datastore::DatastoreError::Kind;
    switch (error.kind) {
        case NoSuchBucket: return {404, fmt::format("The requested bucket '{}' does not exist", error.text)};
        case BucketAlreadyExists: return {304, fmt::format("Bucket '{}' already exists", error.text)};
        case NoSuchKey: return {404, fmt::format("The requested key(s) '{}' do not exist", error.text)};
        case NoSuchEvent:
            return {404, fmt::format("The requested event '{}' does not exist in bucket '{}'", error.event_id,
                                     error.text)};
        case InvalidEvent: return {400, error.text};
        case MpscError: return {500, "Unexpected Mpsc error!"};
        case InternalError:
        case CorruptEvent:
        case Uninitialized:
        case OldDbVersion: break;
    }
    return {500, error.text};
}

}  // namespace hl::server
