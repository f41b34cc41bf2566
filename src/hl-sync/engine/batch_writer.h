#pragma once

#include <cstddef>
#include <vector>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// Writes events into a bucket a batch at a time, in their order; a batch that fails may leave a leading part
// of it written. A copy that stops leaves fewer events, never altered ones: the next pass resumes from the
// start of the newest event written, and so writes the rest whole.
class BatchWriter {
public:
    explicit BatchWriter(BucketRef destination) : destination_(destination) {}

    // Events must come oldest first, without ids.
    [[nodiscard]] Result<> add(Event event);

    // Writes the rest. In a copy of less than a batch the first event goes as a heartbeat if `may_beat`
    // allows it.
    [[nodiscard]] Result<> finish(FunctionRef<Result<bool>(const Event&)> may_beat);

private:
    Result<> write_pending();

    BucketRef destination_;
    std::vector<Event> pending_;
    std::size_t added_ = 0;
};

}  // namespace hl::sync
