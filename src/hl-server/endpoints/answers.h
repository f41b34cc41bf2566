// The forms in which the HTTP interface answers.
#pragma once

#include <string>
#include <string_view>

#include "hl-base/log.h"
#include "hl-base/result.h"
#include "hl-datastore/error.h"
#include "hl-http/message.h"

namespace hl::server {

inline constexpr std::string_view kJsonType = "application/json";

// Is answered as {"message": …}.
struct HttpErrorJson {
    int status = 500;
    std::string message;
};

template <class T = http::Response>
using ApiResult = Result<T, HttpErrorJson>;

[[nodiscard]] http::Response respond_json(std::string text);
[[nodiscard]] http::Response respond_error_json(const HttpErrorJson& error);

// The error of a request that never got as far as a route's own work: the status's reason phrase, and after
// it the description when there is one.
[[nodiscard]] HttpErrorJson catcher_error(int status, std::string_view description = {});

[[nodiscard]] HttpErrorJson datastore_error_response(const datastore::DatastoreError& error);

// `HL_TRY_ASSIGN(auto bucket, or_http_error(datastore.get_bucket(id)));`
template <class T>
[[nodiscard]] ApiResult<T> or_http_error(datastore::DatastoreResponse<T> response) {
    return std::move(response).map_error(datastore_error_response);
}

// A failure whose message is also logged as a warning.
template <class... Args>
[[nodiscard]] tl::unexpected<HttpErrorJson> warn_and_fail(const log::Target& log, int status,
                                                          fmt::format_string<Args...> format,
                                                          Args&&... args) {
    std::string message = fmt::format(format, std::forward<Args>(args)...);
    log.warn("{}", message);
    return fail(HttpErrorJson{status, std::move(message)});
}

}  // namespace hl::server
