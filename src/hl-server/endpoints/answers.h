// The forms in which the HTTP interface answers.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "hl-base/bounded_log.h"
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

namespace detail {

// A value in a line about a request may be a text of the request, of any length: a number is kept, anything
// else is cut.
template <class T>
auto cut_for_log(const T& value) {
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, char>) {
        return value;
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        // Without a copy of the whole: a body may hold a gigabyte.
        return log::quoted_part(std::string_view(value));
    } else {
        return log::quoted_part(fmt::format("{}", value));
    }
}

// The one spaced log of the lines of `target` at `level` with `format`, for as long as the program runs.
[[nodiscard]] log::SpacedLog& request_failure_log(const log::Target& target, log::Level level,
                                                  std::string_view format);

}  // namespace detail

// A line about a request that failed. Anyone may send such requests as fast as they like, so each kind of
// line, one `format`, is logged first and then once a minute at most, and every value in it is cut.
template <class... Args>
void log_request_failure(const log::Target& target, log::Level level, fmt::format_string<Args...> format,
                         const Args&... args) {
    if (!target.enabled(level)) return;
    const fmt::string_view format_text = format;
    const std::string_view text(format_text.data(), format_text.size());
    detail::request_failure_log(target, level, text).log(fmt::runtime(text), detail::cut_for_log(args)...);
}

// Tells how many lines of each kind `log_request_failure` left out so far; for a server that stops.
void log_unlogged_request_failures();

// A failure whose message is also logged as a warning, as `log_request_failure` logs.
template <class... Args>
[[nodiscard]] tl::unexpected<HttpErrorJson> warn_and_fail(const log::Target& log, int status,
                                                          fmt::format_string<Args...> format,
                                                          const Args&... args) {
    log_request_failure(log, log::Level::Warn, format, args...);
    return fail(HttpErrorJson{status, fmt::vformat(format, fmt::make_format_args(args...))});
}

}  // namespace hl::server
