#include "hl-sync/engine/pager.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace hl::sync {
namespace {

// The events that begin from `oldest` to `end`. The first page of a walk has no end, the last no `oldest`.
struct Page {
    std::optional<Timestamp> end;
    std::optional<Timestamp> oldest;
    std::vector<Event> events;  // newest first
};

class Pager {
public:
    Pager(BucketRef bucket, std::optional<Timestamp> from) : bucket_(bucket), from_(from) {}

    // Without `oldest`, the page ends with the timestamp of its last event that fits, or at `from`.
    Result<Page> read(std::optional<Timestamp> end, std::optional<Timestamp> oldest) const {
        // A short answer proves nothing, since rows that cannot be read count toward the limit. So the limit
        // grows until an event below the page shows, or until it brings nothing older. A walk from `from` may
        // well end soon after its start, as when a bucket is up to date.
        std::optional<Event> reached;
        for (std::uint64_t limit = from_ && !end && !oldest ? kFirstLimit : kPageSize + 1;; limit *= 2) {
            // Not bounded by `from`, or what ends before it would be missed.
            HL_TRY_ASSIGN(std::vector<Event> events,
                          bucket_.store.get_events(bucket_.id, {.end = end, .limit = limit}));
            if (events.empty()) return Page{end, std::nullopt, {}};
            std::optional<Timestamp> floor = oldest;
            if (!floor && events.size() >= kPageSize) floor = events[kPageSize - 1].timestamp;
            const bool last_page = from_ && (!floor || *floor <= *from_);
            if (last_page) floor = from_;

            const Event& last = events.back();
            if (floor && last.timestamp < *floor) {
                std::erase_if(events, [&](const Event& event) { return event.timestamp < *floor; });
                return Page{end, last_page ? std::nullopt : floor, std::move(events)};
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
    static constexpr std::uint64_t kFirstLimit = 16;

    BucketRef bucket_;
    std::optional<Timestamp> from_;
};

using EventsById = std::map<std::int64_t, Event>;

// Below this many, the count that tells whether one read costs less than a request for each costs as much as
// it could save.
constexpr std::size_t kFewestWorthCounting = 3;

// Those of the events that one read finds, by id, when it costs less than a request for each, and otherwise
// none. Such a read has no end and starts where the earliest of them starts, so it cuts none of them; it
// brings all that overlaps from there on, which a count tells first.
Result<EventsById> read_from_earliest(BucketRef bucket, std::span<const Event> events) {
    EventsById found;
    if (events.size() < kFewestWorthCounting) return found;
    const Timestamp earliest = std::ranges::min(events, {}, &Event::timestamp).timestamp;
    HL_TRY_ASSIGN(const std::int64_t brought, bucket.store.count_events(bucket.id, earliest, std::nullopt));
    if (std::cmp_greater(brought, kEventsWorthARequest * events.size())) return found;

    std::set<std::int64_t> wanted;
    for (const Event& event : events) wanted.insert(*event.id);
    HL_TRY_ASSIGN(std::vector<Event> read, bucket.store.get_events(bucket.id, {.start = earliest}));
    for (Event& event : read) {
        if (event.id && wanted.contains(*event.id)) found.insert_or_assign(*event.id, std::move(event));
    }
    return found;
}

}  // namespace

// Durations travel as doubles, which lose the last nanoseconds of spans of many weeks.
bool may_be_cut(const Event& event, Timestamp end) {
    return event_end_time(event) + Duration::from_nanos(event.duration.nanos() >> 50) >= end;
}

Result<> fetch_stored(BucketRef bucket, std::span<Event> events) {
    HL_TRY_ASSIGN(EventsById read, read_from_earliest(bucket, events));
    for (Event& event : events) {
        if (const auto stored = read.find(*event.id); stored != read.end()) {
            event = std::move(stored->second);
        } else {
            HL_TRY_ASSIGN(event, bucket.store.get_event(bucket.id, *event.id));
        }
    }
    return {};
}

Result<> restore_cut_ends(BucketRef bucket, std::span<Event> events, Timestamp end) {
    std::vector<Event> cut;
    std::ranges::copy_if(events, std::back_inserter(cut),
                         [&](const Event& event) { return event.id && may_be_cut(event, end); });
    HL_TRY(fetch_stored(bucket, cut));
    auto stored = cut.begin();
    for (Event& event : events) {
        if (event.id && may_be_cut(event, end)) event.duration = event_end_time(*stored++) - event.timestamp;
    }
    return {};
}

Result<> page_oldest_first(BucketRef bucket, std::optional<Timestamp> from, AccessMethod::PageVisitor visit) {
    const Pager pager(bucket, from);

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
