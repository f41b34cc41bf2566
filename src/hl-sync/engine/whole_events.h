#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// Reads one bucket's events whole from a store that cuts them at a request's bounds, and fetches each at most
// once. A read down from the end of an interval, or from no end where few events begin after it, brings each
// event with its start, and cuts only what reaches past its end; those are fetched, together where that costs
// less. Only what began too far down for that read to be worth it is fetched by id.
class WholeEvents {
public:
    explicit WholeEvents(BucketRef bucket) : bucket_(bucket) {}

    // Those that begin by `latest` and overlap the closed interval from `start` to `end`, newest first. An
    // event overlaps it when the span between its start and its end, whichever comes first, does: so all
    // that begin in the interval, whatever their length.
    [[nodiscard]] Result<std::vector<Event>> overlapping(Timestamp start, Timestamp end, Timestamp latest);

    // Those that begin at `instant`.
    [[nodiscard]] Result<std::vector<Event>> at(Timestamp instant);

private:
    // Gives whole those of the events, read from `end` down, that may have been cut there.
    Result<> make_whole(std::span<Event> events, Timestamp end);
    Result<Event> fetched(const Event& event);

    BucketRef bucket_;
    std::map<std::int64_t, Event> known_;  // whole, by id
    // Every event that begins after the first and up to the second is known, and at what id.
    std::optional<std::pair<Timestamp, Timestamp>> complete_;
    std::multimap<Timestamp, std::int64_t> by_start_;  // of those
};

}  // namespace hl::sync
