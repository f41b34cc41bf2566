// Which events a read gives, and in what state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "hl-models/event.h"

namespace hl::datastore {

// The events that end at or after `start` and begin at or before `end`. They come newest start first; of
// equal starts the earlier end, then the smaller id. `limit` counts rows, the unreadable ones too.
struct EventSelection {
    std::optional<Timestamp> start;
    std::optional<Timestamp> end;
    std::optional<std::uint64_t> limit;
};

// Whether events are cut at the selection's bounds, and what becomes of a read in a damaged file. A read that
// is cut short, as a close does, fails in every mode.
enum class EventReadMode {
    //                  cut   an unreadable row   SQLite fails midway
    Clipped,          // yes  is skipped          gives the events so far
    Raw,              // no   is skipped          gives the events so far
    Strict,           // no   `CorruptEvent`      `InternalError`
    CompleteClipped,  // yes  is skipped          `InternalError`
    CompleteRaw,      // no   is skipped          `InternalError`
};

// One step of a walk through a bucket from its oldest event to its newest.
struct PageRequest {
    std::optional<Timestamp> start;  // leaves out the events that end before it
    std::optional<Timestamp>
        from;              // the `next` of the page before; leaves out the events that begin before it
    std::size_t size = 0;  // in rows, exceeded only to finish a run of equal timestamps
};

struct EventPage {
    // As stored, in the exact reverse of a selection's order. May be empty although more pages follow.
    std::vector<Event> events;
    std::optional<Timestamp> next;  // none after the last page
};

}  // namespace hl::datastore
