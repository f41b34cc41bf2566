#pragma once

#include <cstddef>
#include <vector>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// Writes events into a bucket so that it may be stopped between any two writes.
//
// The next pass resumes at the end of the bucket's newest event, and so would cut or miss an unwritten event
// that begins before that. When the newest event of a batch reaches into the next batch, it is therefore
// written without its duration at first. It gets that with the next batch, or else from the next pass, which
// takes it for an event that has grown.
class BatchWriter {
public:
    explicit BatchWriter(BucketRef destination) : destination_(destination) {}

    // Events must come oldest first. One with an id replaces the event that has it.
    [[nodiscard]] Result<> add(Event event);

    // Writes the rest. In a copy of less than a batch the first event goes as a heartbeat if `may_beat`
    // allows it.
    [[nodiscard]] Result<> finish(FunctionRef<bool(const Event&)> may_beat);

private:
    Result<> write_before(Timestamp next_start);
    Result<> write_pending();
    Result<std::optional<std::int64_t>> last_id_at(Timestamp start);

    BucketRef destination_;
    std::vector<Event> pending_;
    std::size_t added_ = 0;
};

}  // namespace hl::sync
