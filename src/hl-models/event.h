#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/json_reader.h"
#include "hl-base/json_writer.h"
#include "hl-base/time.h"
#include "hl-models/event_data.h"

namespace hl {

// One thing that a watcher saw.
struct Event {
    std::optional<std::int64_t> id;  // given by the datastore
    Timestamp timestamp;
    Duration duration;
    EventData data;
};

// Lies before the start when the duration is negative.
[[nodiscard]] inline Timestamp event_end_time(const Event& event) {
    return event.timestamp + event.duration;
}

// Ids do not count.
[[nodiscard]] inline bool event_eq(const Event& a, const Event& b) {
    return a.timestamp == b.timestamp && a.duration == b.duration && a.data == b.data;
}
inline bool operator==(const Event& a, const Event& b) {
    return event_eq(a, b);
}

[[nodiscard]] bool read(record::Source& in, Event& event);
// The same, for the events of a list: those with equal data share it.
[[nodiscard]] bool read(json::Reader& in, Event& event, EventDataPool& pool);

[[nodiscard]] Result<Event, json::Error> read_event_json(std::string_view text);
[[nodiscard]] Result<Event, json::Error> event_from_json_value(const json::Value& value);
// The first element that is no event fails the list.
[[nodiscard]] Result<std::vector<Event>, json::Error> read_event_list_json(std::string_view text);

// Has the keys in the order id, timestamp, duration, data.
void serialize_event(json::Writer& out, const Event& event);
void serialize_event_list(json::Writer& out, const std::vector<Event>& events);
[[nodiscard]] json::Value event_to_json_value(const Event& event);

// For diagnostics: `Event { id: Some(1), timestamp: 2024-01-01T00:00:00Z, duration: 5.0s, data: {"a":1} }`.
[[nodiscard]] std::string debug_text(const Event& event);

}  // namespace hl
