#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// Where a copy into a bucket that holds events takes up again. The copy reads the source from the start of
// the destination's newest event. What begins later is new, and goes whole. What began at an instant that the
// reconcile made equal is there already. Of what began at any other instant, only the tail from the resume
// point goes, and not when the destination holds that tail already.
class Boundary {
public:
    // For a copy into an empty bucket, which writes all that it reads.
    Boundary() = default;

    // `reconciled` are the source's events at the instants that the reconcile made equal, whole. The
    // destination is read after the reconcile.
    [[nodiscard]] static Result<Boundary> load(BucketRef destination, const Event& newest,
                                               std::span<const Event> reconciled);

    // What has to be written for an event that the copy read, without its id; nothing when the destination
    // has it.
    [[nodiscard]] std::optional<Event> take(Event event);

    // Whether a heartbeat of this event would do just what writing it does, and not join it to another.
    [[nodiscard]] bool may_beat(const Event& event) const;

    // How many of the source events that reach the resume point needed no writing.
    [[nodiscard]] std::size_t duplicates() const { return duplicates_; }

private:
    // The end of an event, and its data as text: what still identifies it once its start has been cut off.
    using Key = std::pair<Timestamp, std::string>;

    std::optional<Timestamp> newest_start_;
    Timestamp resume_point_;
    std::set<std::int64_t> reconciled_ids_;
    std::multiset<Key> held_tails_;               // of the destination's events that were not reconciled
    std::map<std::string, Timestamp> held_ends_;  // the latest end of each data that a heartbeat could join
    std::size_t duplicates_ = 0;
};

}  // namespace hl::sync
