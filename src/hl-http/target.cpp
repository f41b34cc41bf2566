#include "hl-http/target.h"

#include "hl-base/percent.h"
#include "hl-base/text.h"
#include "hl-base/utf8.h"

namespace hl::http {
namespace {

std::string_view without_origin(std::string_view target) {
    if (!consume_prefix(target, "http://") && !consume_prefix(target, "https://")) return target;
    const std::size_t end_of_host = target.find_first_of("/?");
    return end_of_host == std::string_view::npos ? "/" : target.substr(end_of_host);
}

}  // namespace

Target::Target(std::string_view text) : text_(without_origin(text)) {
    for (const std::string_view segment : split(path(), "/")) {
        if (!segment.empty()) segments_.push_back(utf8::lossy(percent_decode(segment)));
    }
}

std::string_view Target::path() const {
    return std::string_view(text_).substr(0, text_.find('?'));
}

std::optional<std::string> Target::query_value(std::string_view name) const {
    std::string_view query = std::string_view(text_).substr(path().size());
    consume_prefix(query, "?");
    for (std::string_view pair : split(query, "&")) {
        const std::string_view key = pair.substr(0, pair.find('='));
        if (form_decode(key) != name) continue;
        pair.remove_prefix(key.size());
        consume_prefix(pair, "=");
        return utf8::lossy(form_decode(pair));
    }
    return std::nullopt;
}

}  // namespace hl::http
