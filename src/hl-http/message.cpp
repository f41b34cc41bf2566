/*
 * Builds plain responses, looks up reason phrases in Beast's table, and finds the first host in a
 * request that a caller's check refuses.
 */
#include "hl-http/message.h"

#include <boost/beast/http/status.hpp>

namespace hl::http {

Response make_response(int status, std::string_view content_type, std::string body) {
    Response response{.status = status, .body = std::move(body)};
    response.headers.add("Content-Type", content_type);
    return response;
}

Response status_response(int status) {
    return make_response(status, "text/plain; charset=utf-8",
                         fmt::format("{} {}\n", status, reason_phrase(status)));
}

std::optional<std::string_view> foreign_host(const Request& request,
                                             FunctionRef<bool(std::string_view host)> is_own) {
    if (const auto& authority = request.target.authority(); authority && !is_own(*authority))
        return *authority;
    // Reached when the target names no host or an accepted one, so a good target does not excuse a
    // foreign Host field.
    if (const auto field = request.headers.find("Host"); field && !is_own(*field)) return field;
    return std::nullopt;
}

std::string_view reason_phrase(int status) {
    const auto phrase = obsolete_reason(static_cast<boost::beast::http::status>(status));
    return {phrase.data(), phrase.size()};
}

}  // namespace hl::http
