// Event lists in a short notation, so that a case fits on a line: `#1 0..10 a | 10..12.5 {"n":1} | 20..30`.
// Each event has an optional id, its start and end in seconds, and optional data; the word a stands for
// {"v":"a"}.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "hl-base/number.h"
#include "hl-base/text.h"
#include "hl-models/event.h"
#include "support/results.h"

namespace hl::test {

// Reads the text from left to right, each step removing what it has read, so id, start, end and
// data must be taken in this order.
inline Event event_from(std::string_view text) {
    // Gives the text before the separator and drops both. Without a separator it takes all that is
    // left, which is how `20..30` ends up with no data.
    const auto take_until = [&](std::string_view separator) {
        const std::string_view field = text.substr(0, text.find(separator));
        text.remove_prefix(field.size());
        consume_prefix(text, separator);
        return field;
    };
    const auto instant = [](std::string_view seconds) {
        return Timestamp() + duration_from_seconds(parse_double(seconds).value()).value();
    };

    Event event;
    if (consume_prefix(text, "#")) event.id = parse_integer<std::int64_t>(take_until(" "));
    event.timestamp = instant(take_until(".."));
    // The second number is an end, not a length: 10..12.5 lasts 2.5 s, and 10..8 gives a negative
    // duration.
    event.duration = instant(take_until(" ")) - event.timestamp;
    // A brace means a whole JSON object; other text, spaces included, becomes the string under v.
    if (text.starts_with('{')) {
        event.data = *parsed(text).as_object();
    } else if (!text.empty()) {
        event.data = json::Object{{"v", text}};
    }
    return event;
}

inline std::vector<Event> events_from(std::string_view text) {
    std::vector<Event> events;
    // Empty text is a list without events. It must not reach event_from, which needs a start and
    // an end.
    if (text.empty()) return events;
    for (const std::string_view one : split(text, " | ")) events.push_back(event_from(one));
    return events;
}

// The reverse of events_from, so tests can compare lists as text. An event without events before
// it is no special case, and an empty list gives an empty text.
inline std::string notation(const std::vector<Event>& events) {
    const auto seconds = [](Timestamp time) {
        return format_double_plain(duration_as_seconds(time - Timestamp()));
    };
    std::vector<std::string> texts;
    for (const Event& event : events) {
        std::string& text = texts.emplace_back(event.id ? fmt::format("#{} ", *event.id) : "");
        text += seconds(event.timestamp) + ".." + seconds(event_end_time(event));
        // The short form is used only when v is the sole key and holds a string. So {"v":"a"} is
        // written as a, while {"v":"a","w":1} and {"v":1} are written as JSON.
        const json::Value* word = event.data->size() == 1 ? event.data->find("v") : nullptr;
        if (word != nullptr && word->as_string() != nullptr) {
            text += " " + *word->as_string();
        } else if (!event.data->empty()) {
            text += " " + json::to_text(*event.data);
        }
    }
    return fmt::to_string(fmt::join(texts, " | "));
}

}  // namespace hl::test
