#include "hl-sync/engine/pager.h"

#include <algorithm>

namespace hl::sync {
namespace {

// The events that begin from `oldest` to `end`. The first page of a bucket has no end, the last no `oldest`.
struct Page {
    std::optional<Timestamp> end;
    std::optional<Timestamp> oldest;
    std::vector<Event> events;  // newest first
};

class Pager {
public:
    Pager(BucketRef bucket, std::optional<Timestamp> start) : bucket_(bucket), start_(start) {}

    // Without `oldest`, the page ends with the timestamp of its last event that fits.
    Result<Page> read(std::optional<Timestamp> end, std::optional<Timestamp> oldest) const {
        // A short answer proves nothing, since rows that cannot be read count toward the limit. So the limit
        // grows until an event of the next page shows, or until it brings nothing older.
        std::optional<Event> reached;
        for (std::uint64_t limit = kPageSize + 1;; limit *= 2) {
            HL_TRY_ASSIGN(
                std::vector<Event> events,
                bucket_.store.get_events(bucket_.id, {.start = start_, .end = end, .limit = limit}));
            if (events.empty()) return Page{end, std::nullopt, {}};
            if (!oldest && events.size() >= kPageSize) oldest = events[kPageSize - 1].timestamp;

            const Event& last = events.back();
            if (oldest && last.timestamp < *oldest) {
                std::erase_if(events, [&](const Event& event) { return event.timestamp < *oldest; });
                return Page{end, oldest, std::move(events)};
            }
            if (reached && reached->id == last.id && reached->timestamp == last.timestamp) {
                return Page{end, std::nullopt, std::move(events)};
            }
            reached = last;
        }
    }

    Result<std::vector<Event>> whole_and_oldest_first(Page page) const {
        if (page.end) HL_TRY(restore_cut_ends(bucket_, page.events, *page.end));
        std::ranges::reverse(page.events);
        return std::move(page.events);
    }

private:
    BucketRef bucket_;
    std::optional<Timestamp> start_;
};

// Durations travel as doubles, which lose the last nanoseconds of spans of many weeks.
bool may_be_cut(const Event& event, Timestamp end) {
    return event_end_time(event) + Duration::from_nanos(event.duration.nanos() >> 50) >= end;
}

}  // namespace

Result<> restore_cut_ends(BucketRef bucket, std::span<Event> events, Timestamp end) {
    for (Event& event : events) {
        if (!event.id || !may_be_cut(event, end)) continue;
        HL_TRY_ASSIGN(const Event stored, bucket.store.get_event(bucket.id, *event.id));
        event.duration = event_end_time(stored) - event.timestamp;
    }
    return {};
}

Result<std::vector<Event>> read_whole(BucketRef bucket, Timestamp start, Timestamp end) {
    HL_TRY_ASSIGN(std::vector<Event> events,
                  bucket.store.get_events(bucket.id, {.start = start, .end = end}));
    for (Event& event : events) {
        // An event that begins at `start` cannot be told from one that began earlier and was cut there.
        if (!event.id || (event.timestamp != start && !may_be_cut(event, end))) continue;
        HL_TRY_ASSIGN(event, bucket.store.get_event(bucket.id, *event.id));
    }
    return events;
}

Result<> page_oldest_first(BucketRef bucket, std::optional<Timestamp> start,
                           AccessMethod::PageVisitor visit) {
    const Pager pager(bucket, start);

    std::vector<Page> newer;  // without their events
    HL_TRY_ASSIGN(Page page, pager.read(std::nullopt, std::nullopt));
    while (page.oldest) {
        newer.push_back({page.end, page.oldest, {}});
        HL_TRY_ASSIGN(page, pager.read(*page.oldest - kInstant, std::nullopt));
    }

    for (;; newer.pop_back()) {
        HL_TRY_ASSIGN(std::vector<Event> events, pager.whole_and_oldest_first(std::move(page)));
        HL_TRY(visit(std::move(events)));
        if (newer.empty()) return {};
        HL_TRY_ASSIGN(page, pager.read(newer.back().end, newer.back().oldest));
    }
}

}  // namespace hl::sync
