#include "hl-sync/engine/batch_writer.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "hl-platform/console.h"

namespace hl::sync {
namespace {

// The order in which stores answer: the latest start, and of those the earliest end.
bool is_newer(const Event& a, const Event& b) {
    return std::tie(b.timestamp, a.duration) < std::tie(a.timestamp, b.duration);
}

}  // namespace

Result<> BatchWriter::add(Event event) {
    if (pending_.size() == kPageSize) HL_TRY(write_before(event.timestamp));
    pending_.push_back(std::move(event));
    ++added_;
    return {};
}

Result<> BatchWriter::finish(FunctionRef<bool(const Event&)> may_beat) {
    if (pending_.empty()) return {};
    const bool overlaps_next = pending_.size() > 1 && event_end_time(pending_[0]) > pending_[1].timestamp;
    if (added_ < kPageSize && !overlaps_next && may_beat(pending_.front())) {
        pending_.front().id.reset();
        HL_TRY(destination_.store.heartbeat(destination_.id, pending_.front(), 0.0));
        pending_.erase(pending_.begin());
    }
    return pending_.empty() ? Result<>() : write_pending();
}

Result<> BatchWriter::write_before(Timestamp next_start) {
    const auto newest = std::ranges::min_element(pending_, is_newer);
    if (event_end_time(*newest) <= next_start) return write_pending();

    Event whole = *newest;
    newest->duration = Duration();
    std::iter_swap(newest, pending_.end() - 1);  // so that it gets the last id
    HL_TRY(write_pending());
    if (!whole.id) {
        HL_TRY_ASSIGN(whole.id, last_id_at(whole.timestamp));
    }
    pending_.push_back(std::move(whole));
    return {};
}

Result<> BatchWriter::write_pending() {
    // Nobody may be watching, and that is no reason to stop.
    static_cast<void>(platform::write_stream(platform::Stream::Out, fmt::format("({}/…)\r", added_)));
    return destination_.store.insert_events(destination_.id, std::exchange(pending_, {}));
}

Result<std::optional<std::int64_t>> BatchWriter::last_id_at(Timestamp start) {
    HL_TRY_ASSIGN(const std::vector<Event> stored,
                  destination_.store.get_events(destination_.id, {.start = start}));
    std::optional<std::int64_t> last;
    for (const Event& event : stored) {
        if (event.timestamp == start) last = std::max(last, event.id);
    }
    return last;
}

}  // namespace hl::sync
