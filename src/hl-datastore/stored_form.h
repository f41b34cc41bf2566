// How events and instants lie in the rows of the database.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "hl-datastore/error.h"
#include "hl-datastore/sqlite.h"
#include "hl-models/event.h"

namespace hl::datastore {

// In nanoseconds since 1970, both ends included. By default all that can be stored: the years 1677 to 2262.
struct NanosRange {
    static constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();

    std::int64_t start = kEarliest;
    std::int64_t end = kLatest;
};

// `InvalidEvent` when the event does not lie within those years.
[[nodiscard]] DatastoreResponse<NanosRange> event_nanos_range(const Event& event);
[[nodiscard]] DatastoreResponse<> check_storable(std::span<const Event> events);

// A missing bound is open, and one beyond those years becomes the nearest instant within them.
[[nodiscard]] NanosRange query_nanos_range(std::optional<Timestamp> start, std::optional<Timestamp> end);

// Whether the bounds lie so far beyond those years that no event can be between them.
[[nodiscard]] bool query_out_of_range(std::optional<Timestamp> start, std::optional<Timestamp> end);

inline constexpr std::string_view kEventColumns = "id, starttime, endtime, data";

// The event in a row of `kEventColumns`, cut at `clip`; or why the row holds none. Without a pool nothing is
// kept from row to row.
[[nodiscard]] Result<Event> read_event_row(const sqlite::Statement& row, NanosRange clip = {},
                                           EventDataPool* pool = nullptr);

[[nodiscard]] std::string corrupt_event_text(std::string_view bucket_id, std::string_view reason);

// A bucket's `created`: "2024-05-01 08:30:00.250+00:00". Every instant reads back; so do the forms of older
// files, with a "T", with an offset in whole hours or with none.
[[nodiscard]] std::string format_created(Timestamp created);
[[nodiscard]] Result<Timestamp> parse_created(std::string_view text);

}  // namespace hl::datastore
