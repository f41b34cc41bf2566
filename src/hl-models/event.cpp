/*
 * Reads events from JSON text or a parsed value and writes them in either form. Both readers share
 * one list of fields and differ only in how they take "data": one builds a new object each time,
 * the other asks a pool for an object already parsed from the same text. A duration that does not
 * fit its type fails the event.
 */
#include "hl-models/event.h"

#include "hl-base/number.h"

namespace hl {
namespace {

using record::defaulted;
using record::nullable;
using record::required;

std::string duration_out_of_range_error(double seconds) {
    return fmt::format("duration {} s is not finite or out of range (at most ±{:.0f} s)",
                       format_double_plain(seconds), duration_as_seconds(Duration::max()));
}

bool deserialize_duration_seconds(record::Source& in, Duration& duration) {
    double seconds = 0;
    if (!read(in, seconds)) return false;
    const auto converted = duration_from_seconds(seconds);
    // The number itself was well formed, so the refusal has to be raised here; `duration` keeps
    // its old value.
    if (!converted) return in.reject_container(duration_out_of_range_error(seconds));
    duration = *converted;
    return true;
}

bool read_event(record::Source& in, Event& event, FunctionRef<bool()> read_data) {
    // Timestamp and data must be there; an event without a duration is still taken.
    return read_record(
        in, "Event", nullable("id", event.id), required("timestamp", event.timestamp),
        defaulted("duration", [&] { return deserialize_duration_seconds(in, event.duration); }),
        required("data", read_data));
}

}  // namespace

bool read(record::Source& in, Event& event) {
    return read_event(in, event, [&] {
        // Read aside first, as the object inside an `EventData` cannot be changed, and moved in
        // only when complete.
        json::Object data;
        if (!read(in, data)) return false;
        event.data = std::move(data);
        return true;
    });
}

bool read(json::Reader& in, Event& event, EventDataPool& pool) {
    return read_event(in, event, [&] { return pool.read(in, event.data); });
}

Result<Event, json::Error> read_event_json(std::string_view text) {
    return json::from_text<Event>(text);
}

Result<Event, json::Error> event_from_json_value(const json::Value& value) {
    return json::from_value<Event>(value);
}

Result<std::vector<Event>, json::Error> read_event_list_json(std::string_view text) {
    json::Reader in(text);
    EventDataPool pool;
    std::vector<Event> events;
    // The outcome may be dropped because the reader keeps its error, which `finish` returns. That
    // call must come before the list is handed out, for a failed element leaves a half-read event
    // at its end.
    static_cast<void>(read_elements(in, [&] { return read(in, events.emplace_back(), pool); }));
    HL_TRY(in.finish());
    return events;
}

void serialize_event(json::Writer& out, const Event& event) {
    out.begin_object();
    out.member("id", event.id).member("timestamp", event.timestamp);
    out.member("duration", event.duration).member("data", *event.data);
    out.end_object();
}

void serialize_event_list(json::Writer& out, const std::vector<Event>& events) {
    out.list(events, serialize_event);
}

json::Value event_to_json_value(const Event& event) {
    // Keep the keys the same as in `serialize_event`. An event without an id has null there, not a
    // missing key.
    return json::Object{
        {"id", event.id ? json::Value(*event.id) : nullptr},
        {"timestamp", format_timestamp_json(event.timestamp)},
        {"duration", duration_as_seconds(event.duration)},
        {"data", *event.data},
    };
}

std::string debug_text(const Event& event) {
    return fmt::format("Event {{ id: {}, timestamp: {}, duration: {}s, data: {} }}",
                       event.id ? fmt::format("Some({})", *event.id) : "None",
                       format_timestamp_json(event.timestamp), json::to_text(event.duration),
                       json::to_text(*event.data));
}

}  // namespace hl
