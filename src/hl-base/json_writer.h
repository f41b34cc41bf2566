#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/json.h"
#include "hl-base/time.h"

namespace hl::json {

// `Pretty` puts each member and element on a line of its own, indented by two spaces.
enum class Style { Compact, Pretty };

// Appends JSON to a buffer and sets the commas. The owner may empty the buffer between calls, which is how a
// long document is streamed. Texts must be UTF-8.
//
//     out.begin_object().member("id", bucket.id).key("events").list(events, serialize_event).end_object();
class Writer {
public:
    explicit Writer(std::string& buffer, Style style = Style::Compact) : buffer_(buffer), style_(style) {}

    Writer& begin_object() { return open('{'); }
    Writer& end_object() { return close('}'); }
    Writer& begin_array() { return open('['); }
    Writer& end_array() { return close(']'); }
    Writer& key(std::string_view name);

    Writer& value(std::nullptr_t) { return raw("null"); }
    Writer& value(bool flag) { return raw(flag ? "true" : "false"); }
    Writer& value(std::int64_t number);
    Writer& value(std::uint64_t number);
    template <std::integral T>
    Writer& value(T number) {
        return value(
            static_cast<std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>>(number));
    }
    Writer& value(double number);  // null when not finite
    Writer& value(std::string_view text);
    Writer& value(const std::string& text) { return value(std::string_view(text)); }
    Writer& value(const char* text) { return value(std::string_view(text)); }
    Writer& value(Timestamp time);
    Writer& value(Duration span) { return value(duration_as_seconds(span)); }
    Writer& value(const Object& object);
    Writer& value(const Value& any);
    template <class T>
    Writer& value(const std::optional<T>& optional) {
        return optional ? value(*optional) : value(nullptr);
    }
    template <class T>
    Writer& value(const std::vector<T>& items) {
        return list(items, [](Writer& out, const T& item) { out.value(item); });
    }

    // A value that is JSON text already.
    Writer& raw(std::string_view text);

    template <class T>
    Writer& member(std::string_view name, const T& content) {
        return key(name).value(content);
    }

    // An array with one `write(writer, item)` for each item.
    template <class Range, class Write>
    Writer& list(const Range& items, Write write) {
        begin_array();
        for (const auto& item : items) write(*this, item);
        return end_array();
    }

private:
    enum class Place { Start, FirstItem, LaterItem };

    Writer& open(char bracket);
    Writer& close(char bracket);
    void separate();
    void break_line();

    std::string& buffer_;
    Style style_;
    Place place_ = Place::Start;
    std::size_t depth_ = 0;
};

// The text of anything that `Writer::value` takes.
template <class T>
[[nodiscard]] std::string to_text(const T& content, Style style = Style::Compact) {
    std::string text;
    Writer(text, style).value(content);
    return text;
}

// The text that `write(writer, record)` gives: `to_text(event, serialize_event)`.
template <class T, std::invocable<Writer&, const T&> Write>
[[nodiscard]] std::string to_text(const T& record, Write write, Style style = Style::Compact) {
    std::string text;
    Writer out(text, style);
    write(out, record);
    return text;
}

}  // namespace hl::json
