#include "hl-sync/engine/older_history.h"

#include <algorithm>
#include <set>
#include <span>
#include <vector>

#include "hl-sync/engine/engine_log.h"
#include "hl-sync/engine/whole_events.h"

namespace hl::sync {
namespace {

// Each instant before `start` where an event reaches past it, whole: a copy with `start` takes those.
Result<std::vector<Event>> taken_before(BucketRef source, Timestamp start) {
    WholeEvents events(source);
    HL_TRY_ASSIGN(const std::vector<Event> reaching, events.overlapping(start, start, start));
    std::set<Timestamp> instants;
    for (const Event& event : reaching) {
        if (event.timestamp < start && event_end_time(event) > start) instants.insert(event.timestamp);
    }
    std::vector<Event> taken;
    for (const Timestamp instant : instants) {
        HL_TRY_ASSIGN(std::vector<Event> at_instant, events.at(instant));
        std::ranges::move(at_instant, std::back_inserter(taken));
    }
    return taken;
}

// Counts what the destination's rules keep of the events it is shown, until it cannot tell them.
class KeptCount {
public:
    explicit KeptCount(BucketRef destination) : destination_(destination) {}

    Result<> add(std::span<const Event> events) {
        if (!known_ || events.empty()) return {};
        HL_TRY_ASSIGN(const AccessMethod::StoredForms stored,
                      destination_.store.as_stored(destination_.id, events));
        if (!stored) {
            known_ = false;
            return {};
        }
        kept_ += std::ranges::count_if(*stored,
                                       [](const std::optional<Event>& event) { return event.has_value(); });
        return {};
    }

    [[nodiscard]] std::optional<std::int64_t> total() const {
        return known_ ? std::optional(kept_) : std::nullopt;
    }

private:
    BucketRef destination_;
    std::int64_t kept_ = 0;
    bool known_ = true;
};

}  // namespace

Result<> warn_of_older_history(BucketRef source, BucketRef destination, std::int64_t held,
                               std::optional<Timestamp> start) {
    // The counts settle most passes, and the rules are asked only where they cannot, since that reads the
    // bucket. The count from the date misses an event of negative length that begins after it and ends
    // before it, which can only hold back a warning.
    HL_TRY_ASSIGN(const std::int64_t stored, source.store.get_event_count(source.id));
    if (stored <= held) return {};
    std::vector<Event> before_start;
    if (start) {
        HL_TRY_ASSIGN(before_start, taken_before(source, *start));
        HL_TRY_ASSIGN(const std::int64_t from_start,
                      source.store.count_events(source.id, *start, std::nullopt));
        if (from_start + std::ssize(before_start) <= held) return {};
    }

    KeptCount due(destination);
    HL_TRY(due.add(before_start));
    HL_TRY(source.store.for_each_page(source.id, start,
                                      [&](std::vector<Event> page) -> Result<> { return due.add(page); }));
    if (!due.total() || *due.total() <= held) return {};
    kSyncLog.warn(
        "  ! Source bucket '{}' has {} events but destination '{}' has {} after a resume-from-newest pull. "
        "Older history in the source was not imported. Delete the destination bucket and re-pull to recover.",
        source.id, *due.total(), destination.id, held);
    return {};
}

}  // namespace hl::sync
