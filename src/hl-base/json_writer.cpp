/*
 * Builds JSON text by appending to the caller's buffer, with `place_` telling what must stand
 * before the next item. Keys, scalars and opening brackets pass through `separate`, which adds the
 * comma and, in the pretty style, the line break. A key resets the place so that its value follows
 * on the same line, while `open` and `close` keep the depth that sets the indentation.
 */
#include "hl-base/json_writer.h"

#include <fmt/format.h>

#include <algorithm>

#include "hl-base/number.h"

namespace hl::json {
namespace {

void append_escape(std::string& out, char c) {
    switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: out += fmt::format("\\u{:04x}", static_cast<int>(c));
    }
}

void append_string(std::string& out, std::string_view text) {
    const auto needs_escape = [](char c) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be escaped. 0x7f passes unescaped.
        return static_cast<unsigned char>(c) < ' ' || c == '"' || c == '\\';
    };
    out += '"';
    while (true) {
        // Copies the longest run that needs no escape, then one escape, and repeats: a"b is
        // appended as a, \" and b.
        const auto plain = static_cast<std::size_t>(std::ranges::find_if(text, needs_escape) - text.begin());
        out += text.substr(0, plain);
        if (plain == text.size()) break;
        append_escape(out, text[plain]);
        text.remove_prefix(plain + 1);
    }
    out += '"';
}

}  // namespace

Writer& Writer::key(std::string_view name) {
    separate();
    append_string(buffer_, name);
    buffer_ += ':';
    if (style_ == Style::Pretty) buffer_ += ' ';
    // `Start` suppresses both comma and line break for the value, whose own `separate` then sets
    // `LaterItem` for the next key.
    place_ = Place::Start;
    return *this;
}

Writer& Writer::value(std::int64_t number) {
    // The digits live inside `format_int`, so it must outlast the call to `raw`.
    const fmt::format_int digits(number);
    return raw({digits.data(), digits.size()});
}

Writer& Writer::value(std::uint64_t number) {
    const fmt::format_int digits(number);
    return raw({digits.data(), digits.size()});
}

Writer& Writer::value(double number) {
    separate();
    append_double_json(buffer_, number);
    return *this;
}

Writer& Writer::value(std::string_view text) {
    separate();
    append_string(buffer_, text);
    return *this;
}

Writer& Writer::value(Timestamp time) {
    separate();
    buffer_ += '"';
    append_civil_time(buffer_, time.to_civil());
    buffer_ += "Z\"";
    return *this;
}

Writer& Writer::value(const Object& object) {
    begin_object();
    for (const auto& [name, content] : object) member(name, content);
    return end_object();
}

Writer& Writer::value(const Value& any) {
    // Picks the overload for the type held. An object comes back here for each member, so the call
    // depth follows the nesting.
    std::visit([this](const auto& content) { value(content); }, any.storage());
    return *this;
}

Writer& Writer::raw(std::string_view text) {
    separate();
    buffer_ += text;
    return *this;
}

Writer& Writer::open(char bracket) {
    // The container is itself an item of its parent, so it is separated before the depth grows.
    separate();
    buffer_ += bracket;
    place_ = Place::FirstItem;
    ++depth_;
    return *this;
}

Writer& Writer::close(char bracket) {
    // Lowered first, so that the closing bracket lines up with the line that opened the container.
    // An empty container is still at `FirstItem` and closes on the same line.
    --depth_;
    if (place_ != Place::FirstItem) break_line();
    buffer_ += bracket;
    place_ = Place::LaterItem;
    return *this;
}

// For [1,2] the bracket leaves `FirstItem`, so 1 gets no comma; it leaves `LaterItem`, so 2 does.
void Writer::separate() {
    if (place_ == Place::LaterItem) buffer_ += ',';
    if (place_ != Place::Start) break_line();
    place_ = Place::LaterItem;
}

void Writer::break_line() {
    if (style_ == Style::Pretty) buffer_.append("\n").append(2 * depth_, ' ');
}

}  // namespace hl::json
