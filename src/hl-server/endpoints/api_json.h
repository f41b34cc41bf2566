#pragma once

#include <string_view>
#include <utility>

#include "hl-base/json_reader.h"
#include "hl-base/log.h"
#include "hl-base/utf8.h"
#include "hl-server/endpoints/router.h"

namespace hl::server {

// 400 for a text that is not JSON, 422 for JSON of the wrong shape.
[[nodiscard]] inline int status_of(const json::Error& error) {
    return error.cause == json::Error::Cause::Mismatch ? 422 : 400;
}

// How a route reads its JSON body as a T.
template <class T>
struct ApiJson {
    Result<T, json::Error> (*parse)(std::string_view text);
    std::string_view type_name;
    log::Target log;

    // Takes the body out of the call: an import's text is gone before the datastore gets to work.
    [[nodiscard]] ApiResult<T> read(Call& call) const {
        const std::string text = std::move(call.body);
        if (!utf8::is_valid(text)) return refuse(400, "i/o error: stream did not contain valid UTF-8");
        auto value = parse(text);
        if (!value) return refuse(status_of(value.error()), "parse error: " + value.error().text());
        return std::move(*value);
    }

private:
    [[nodiscard]] tl::unexpected<HttpErrorJson> refuse(int status, std::string_view description) const {
        log_request_failure(log, log::Level::Warn, "Data guard `ApiJson < {} >` failed: {}.", type_name,
                            description);
        return fail(catcher_error(status, description));
    }
};

}  // namespace hl::server
