#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl::http {

// What a request asks for: "/a//b%2Fc/?x=1". The path is taken apart here, once, so that whatever guards a
// route and whatever picks it cannot read one path in two ways.
class Target {
public:
    Target() = default;
    // Of a target in absolute form ("http://host/a") the scheme and the host are taken off the text; the host
    // is kept in `authority()`.
    explicit Target(std::string_view text);

    // As received, with the query. That may hold a secret: a log shows `path()`.
    [[nodiscard]] const std::string& text() const { return text_; }
    // As received, up to the first "?".
    [[nodiscard]] std::string_view path() const;
    // The path split at "/", without empty segments, and each segment then decoded: "a", "b/c". Always UTF-8.
    [[nodiscard]] const std::vector<std::string>& segments() const { return segments_; }

    // The first value of that name in the query, decoded. Always UTF-8.
    [[nodiscard]] std::optional<std::string> query_value(std::string_view name) const;

    // What stands between "http://" and the path of a target in absolute form: "evil.example:80". None for
    // the usual form, which begins with "/".
    [[nodiscard]] const std::optional<std::string>& authority() const { return authority_; }

private:
    std::string text_;
    std::optional<std::string> authority_;
    std::vector<std::string> segments_;
};

}  // namespace hl::http
