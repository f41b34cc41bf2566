/*
 * Builds JSON answers for HTTP requests, maps datastore errors to a status and a message, and
 * keeps spaced logs for failed requests. The logs live in one table for the whole process, under a
 * mutex: request_failure_log finds or makes an entry, and log_unlogged_request_failures flushes
 * them all.
 */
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

namespace {

// The formats are the program's own, so there are only as many entries as lines in the code. An entry is
// never removed, so a reference stays good without the lock.
struct RequestFailureLogs {
    using Key = std::tuple<std::string, log::Level, std::string>;
    std::mutex mutex;
    std::map<Key, std::unique_ptr<log::SpacedLog>> logs;
};

RequestFailureLogs& request_failure_logs() {
    static RequestFailureLogs logs;
    return logs;
}

}  // namespace

log::SpacedLog& detail::request_failure_log(const log::Target& target, log::Level level,
                                            std::string_view format) {
    RequestFailureLogs& all = request_failure_logs();
    const std::lock_guard lock(all.mutex);
    // A new key starts with a null pointer, which the next line fills. The key holds the target's
    // name, so two targets of one name share the log made for the first.
    auto& spaced = all.logs[RequestFailureLogs::Key(target.name(), level, format)];
    if (!spaced) spaced = std::make_unique<log::SpacedLog>(target, level, "failed requests");
    return *spaced;
}

void log_unlogged_request_failures() {
    RequestFailureLogs& all = request_failure_logs();
    const std::lock_guard lock(all.mutex);
    for (const auto& [key, spaced] : all.logs) spaced->flush();
}

// For example, 404 with no description gives "Not Found", and with "no route" it gives "Not Found:
// no route".
HttpErrorJson catcher_error(int status, std::string_view description) {
    const std::string_view reason = http::reason_phrase(status);
    return {status, description.empty() ? std::string(reason) : fmt::format("{}: {}", reason, description)};
}

HttpErrorJson datastore_error_response(const datastore::DatastoreError& error) {
    using enum datastore::DatastoreError::Kind;
    // What error.text holds depends on the kind: a bucket's name, a key or the whole message.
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
        // These kinds share the 500 below. They are listed without a default, so a compiler that
        // warns about unhandled enumerators can point out a kind added later.
        case OldDbVersion: break;
    }
    return {500, error.text};
}

}  // namespace hl::server
