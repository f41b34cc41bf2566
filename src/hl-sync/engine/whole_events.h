#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// Reads one bucket's events whole from a store that cuts them at a request's bounds, and fetches each by id
// at most once. Where an event that began before a request's start began shows among the events read down
// from there; only those that began too far down for that read are fetched.
class WholeEvents {
public:
    explicit WholeEvents(BucketRef bucket) : bucket_(bucket) {}

    // Those that overlap the closed interval from `start` to `end` and begin by `latest`, newest first.
    [[nodiscard]] Result<std::vector<Event>> overlapping(Timestamp start, Timestamp end, Timestamp latest);

    // Those that begin at `instant` and do not end before it.
    [[nodiscard]] Result<std::vector<Event>> at(Timestamp instant);

private:
    // The events that begin at `start` or up to `count` times a good many earlier, each as it would be were
    // it not cut at `start`: `ends` hold the ends of those that overlap it.
    Result<> read_down(Timestamp start, std::size_t count, const std::map<std::int64_t, Timestamp>& ends);

    Result<Event> fetched(const Event& event);

    BucketRef bucket_;
    std::map<std::int64_t, Event> known_;  // whole, by id
    // Every event that begins after the first and up to the second is known, and at what id.
    std::optional<std::pair<Timestamp, Timestamp>> complete_;
    std::multimap<Timestamp, std::int64_t> by_start_;  // of those
};

}  // namespace hl::sync
