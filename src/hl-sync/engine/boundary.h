#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// Where a copy into a bucket that holds events takes up again. The copy reads the source from the start of
// the destination's newest event: what begins later goes whole, and the reconcile has dealt with the rest.
class Boundary {
public:
    // For a copy into an empty bucket, which writes all that it reads.
    Boundary() = default;

    // `held` are the source's events that the destination holds after the reconcile, by id. The destination
    // is read after the reconcile.
    [[nodiscard]] static Result<Boundary> load(BucketRef destination, const Event& newest,
                                               const std::set<std::int64_t>& held);

    // What has to be written for an event that the copy read, without its id; nothing when it is not new.
    [[nodiscard]] std::optional<Event> take(Event event);

    // Whether a heartbeat of this event would do just what writing it does, and not join it to another.
    [[nodiscard]] bool may_beat(const Event& event) const;

    // How many of the source events that reach the resume point needed no writing.
    [[nodiscard]] std::size_t duplicates() const { return duplicates_; }

private:
    std::optional<Timestamp> newest_start_;
    Timestamp resume_point_;
    std::set<std::int64_t> held_;
    std::map<std::string, Timestamp> held_ends_;  // the latest end of each data that a heartbeat could join
    std::size_t duplicates_ = 0;
};

}  // namespace hl::sync
