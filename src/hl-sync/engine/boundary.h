#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// What still identifies an event whose start has been cut off: its end, and its data as text.
using BoundaryKey = std::pair<Timestamp, std::string>;

[[nodiscard]] BoundaryKey boundary_key(const Event& event);

// Where a copy takes up again. The source offers once more the destination's events that end at or after the
// resume point, some of them grown since; each of those stands for at most one source event.
class Boundary {
public:
    // Holds nothing until it is loaded.
    Boundary(BucketRef source, BucketRef destination) : source_(source), destination_(destination) {}

    [[nodiscard]] Result<> load(Timestamp resume_point);

    // Takes all source events that were cut at the resume point or begin there, oldest first, and gives what
    // has to be written for them: the longer form, with its id, of each destination event that has grown, and
    // the new ones. It is called once, before `absorbs`.
    [[nodiscard]] Result<std::vector<Event>> settle(std::vector<Event> at_resume_point);

    // Whether the destination holds this later source event already.
    [[nodiscard]] bool absorbs(const Event& event);

    // Whether a heartbeat would do just what writing the event does, and not join it to some other event.
    [[nodiscard]] bool may_beat(const Event& event) const;

    // How many source events needed no writing.
    [[nodiscard]] std::size_t duplicates() const { return duplicates_; }

private:
    Result<> settle_alike(std::vector<Event> offered, std::vector<Event> held, std::vector<Event>& to_write);

    BucketRef source_;
    BucketRef destination_;
    std::vector<Event> held_;  // oldest first
    std::multiset<BoundaryKey> unmatched_;
    std::size_t duplicates_ = 0;
};

}  // namespace hl::sync
