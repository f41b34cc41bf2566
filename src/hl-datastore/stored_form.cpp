/*
 * Converts events between memory and their stored row: an id, start and end as 64-bit Unix
 * nanoseconds, and the data as JSON text. Times to be written must fit that range or are refused,
 * whereas query bounds are clamped to it. Rows read back are cut to the caller's range. Creation
 * times of buckets are kept as text instead, written in one form and read in several.
 */
#include "hl-datastore/stored_form.h"

#include <algorithm>

#include "hl-base/number.h"
#include "hl-base/text.h"

namespace hl::datastore {
namespace {

// A time without a nanosecond value lies beyond one end of the range; comparing it with the
// default Timestamp tells which.
std::int64_t saturated_nanos(Timestamp time) {
    return time.unix_nanos().value_or(time < Timestamp() ? NanosRange::kEarliest : NanosRange::kLatest);
}

Result<EventData, json::Error> parse_data(std::string_view text, EventDataPool* pool) {
    if (pool != nullptr) return pool->parse(text);
    return json::from_text<json::Object>(text);
}

}  // namespace

// Both start and end must fit: a start 5 ns below the 64-bit maximum with a duration of 10 ns
// overflows in checked_add and is refused.
DatastoreResponse<NanosRange> event_nanos_range(const Event& event) {
    if (const auto start = event.timestamp.unix_nanos()) {
        if (const auto end = checked_add(*start, event.duration.nanos())) return NanosRange{*start, *end};
    }
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(event.duration.to_chrono());
    return fail(DatastoreError{
        DatastoreError::Kind::InvalidEvent,
        fmt::format("Event at {} with duration {}s is outside the supported time range (1677-2262)",
                    event.timestamp, format_double_plain(static_cast<double>(milliseconds.count()) / 1000))});
}

// Stops at the first event that does not fit and returns its error.
DatastoreResponse<> check_storable(std::span<const Event> events) {
    for (const Event& event : events) HL_TRY(event_nanos_range(event));
    return {};
}

NanosRange query_nanos_range(std::optional<Timestamp> start, std::optional<Timestamp> end) {
    return {saturated_nanos(start.value_or(Timestamp::min())),
            saturated_nanos(end.value_or(Timestamp::max()))};
}

// Asks about the times before clamping, since query_nanos_range would turn a start past the latest
// time into the latest time itself. A bound exactly on a limit still counts as inside.
bool query_out_of_range(std::optional<Timestamp> start, std::optional<Timestamp> end) {
    return (start && *start > Timestamp::from_unix_nanos(NanosRange::kLatest)) ||
           (end && *end < Timestamp::from_unix_nanos(NanosRange::kEarliest));
}

Result<Event> read_event_row(const sqlite::Statement& row, NanosRange clip, EventDataPool* pool) {
    std::int64_t id = 0;
    NanosRange span;
    sqlite::Statement::RawText text;
    // The variables follow the order of the selected columns: id, start, end, data. The text is
    // only a view into the row, so it is parsed before the statement steps on.
    if (auto columns = row.read_row(id, span.start, span.end, text); !columns) {
        return fail(std::move(columns.error().message));
    }
    auto data = parse_data(text.bytes, pool);
    if (!data) return fail(data.error().text());

    // An event from 10 to 50 clipped to 20 to 40 comes back with start 20 and duration 20.
    const std::int64_t start = std::max(span.start, clip.start);
    const auto duration = checked_sub(std::min(span.end, clip.end), start);
    if (!duration) return fail("duration out of range");
    return Event{id, Timestamp::from_unix_nanos(start), Duration::from_nanos(*duration), std::move(*data)};
}

std::string corrupt_event_text(std::string_view bucket_id, std::string_view reason) {
    return fmt::format("Corrupt event in bucket {}: {}", bucket_id, reason);
}

std::string format_created(Timestamp created) {
    std::string text;
    append_civil_time(text, created.to_civil(), ' ');
    return text + "+00:00";
}

Result<Timestamp> parse_created(std::string_view text) {
    // The text is tried unchanged first, then with each ending, and the first that parses wins: an
    // offset cut to "+00" is completed to "+00:00", and "Z" supplies a missing one.
    for (const std::string_view missing_end : {"", ":00", "Z"}) {
        if (auto created = parse_timestamp_lenient(fmt::format("{}{}", text, missing_end))) return created;
    }
    return fail("Invalid creation time {}", quoted_text(text));
}

}  // namespace hl::datastore
