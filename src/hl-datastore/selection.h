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
// SQLite fails while stepping fails in every mode: the events up to the damage, or up to a stop that cut the
// read short, are no answer, since a sum or a merge over them would take them for the whole.
enum class EventReadMode {
    //           cut  an unreadable row
    Clipped,  // yes  is skipped with a warning
    Raw,      // no   is skipped with a warning
    Strict,   // no   fails the read with `CorruptEvent`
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
