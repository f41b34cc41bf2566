#include "hl-server/endpoints/answers.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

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

log::SpacedLog& detail::request_failure_log(const log::Target& target, log::Level level,
                                            std::string_view format) {
    // The formats are the program's own, so there are only as many entries as lines in the code. An entry
    // is never removed, so a reference stays good without the lock; at exit each writes its pending count.
    using Key = std::tuple<std::string, log::Level, std::string>;
    static std::mutex mutex;
    static std::map<Key, std::unique_ptr<log::SpacedLog>> logs;
    const std::lock_guard lock(mutex);
    auto& spaced = logs[Key(target.name(), level, format)];
    if (!spaced) spaced = std::make_unique<log::SpacedLog>(target, level, "failed requests");
    return *spaced;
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
