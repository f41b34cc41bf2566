/*
 * Cuts a request target into host, path segments and query. The constructor takes off the host and
 * decodes the segments once; the text that remains is kept undecoded, and each query look-up
 * splits and decodes it anew.
 */
#include "hl-http/target.h"

#include <algorithm>

#include "hl-base/percent.h"
#include "hl-base/text.h"
#include "hl-base/utf8.h"

namespace hl::http {
namespace {

// The scheme's letters may come in either case.
bool consume_scheme(std::string_view& target) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (equals_ignoring_ascii_case(target.substr(0, scheme.size()), scheme)) {
            target.remove_prefix(scheme.size());
            return true;
        }
    }
    return false;
}

}  // namespace

Target::Target(std::string_view text) {
    if (consume_scheme(text)) {
        const std::size_t end_of_authority = std::min(text.find_first_of("/?"), text.size());
        authority_ = std::string(text.substr(0, end_of_authority));
        text.remove_prefix(end_of_authority);
        if (text.empty()) text = "/";
    }
    text_ = text;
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
        // The key is cut off in its undecoded length, which may exceed that of `name`: "%62=x"
        // loses three characters to match "b", then the "=".
        pair.remove_prefix(key.size());
        consume_prefix(pair, "=");
        return utf8::lossy(form_decode(pair));
    }
    return std::nullopt;
}

}  // namespace hl::http
