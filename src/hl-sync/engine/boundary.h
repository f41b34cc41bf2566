#pragma once

#include <map>
#include <optional>
#include <string>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// What the copy writes of the events that it reads from the start of the destination's newest event on, once
// the reconcile has dealt with those that begin there or earlier; `sync_bucket` gives the rule.
class Boundary {
public:
    // For a copy into an empty bucket, which writes all that it reads.
    Boundary() = default;

    // For a copy into a bucket whose newest event, after the reconcile, is `newest`.
    Boundary(BucketRef destination, const Event& newest)
        : destination_(destination), newest_start_(newest.timestamp) {}

    // What has to be written for an event that the copy read, without its id; nothing when the reconcile
    // has dealt with it.
    [[nodiscard]] std::optional<Event> take(Event event) const;

    // Whether a heartbeat of this event, given as the destination stores it, would do just what writing it
    // does, and not join it to another. The first call reads the destination, so that a pass with nothing
    // to write does not.
    [[nodiscard]] Result<bool> may_beat(const Event& event);

private:
    std::optional<BucketRef> destination_;
    std::optional<Timestamp> newest_start_;
    // The latest end of each data that a heartbeat could join, once read.
    std::optional<std::map<std::string, Timestamp>> held_ends_;
};

}  // namespace hl::sync
