/*
 * Collects events into pages for one destination bucket; what was added last stays in memory until
 * finish is called.
 */
#include "hl-sync/engine/batch_writer.h"

#include <utility>

#include "hl-platform/console.h"

namespace hl::sync {

Result<> BatchWriter::add(Event event) {
    // A full page waits for the next event: after exactly 5000 adds nothing is written, and finish
    // sends them all, without a heartbeat since `added_` is no longer below the page size.
    if (pending_.size() == kPageSize) HL_TRY(write_pending());
    pending_.push_back(std::move(event));
    ++added_;
    return {};
}

Result<> BatchWriter::finish(FunctionRef<Result<bool>(const Event&)> may_beat) {
    if (pending_.empty()) return {};
    if (added_ < kPageSize) {
        HL_TRY_ASSIGN(const bool beat, may_beat(pending_.front()));
        if (!beat) return write_pending();
        HL_TRY(destination_.store.heartbeat(destination_.id, pending_.front(), 0.0));
        pending_.erase(pending_.begin());
    }
    return pending_.empty() ? Result<>() : write_pending();
}

Result<> BatchWriter::write_pending() {
    // Nobody may be watching, and that is no reason to stop.
    static_cast<void>(platform::write_stream(platform::Stream::Out, fmt::format("({}/…)\r", added_)));
    return destination_.store.insert_events(destination_.id, std::exchange(pending_, {}));
}

}  // namespace hl::sync
