#include "hl-sync/engine/reconcile.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "hl-sync/engine/engine_log.h"
#include "hl-sync/engine/pager.h"

namespace hl::sync {
namespace {

constexpr Duration kWindow = std::chrono::days(7);

// What the two sides hold at one instant.
struct Instant {
    std::vector<Event> offered;                // the source's
    std::vector<std::optional<Event>> wanted;  // what the destination would hold of each of them
    std::vector<Event> held;                   // the destination's
};

using Instants = std::map<Timestamp, Instant>;

// The events that overlap the window from `from` to `until`, whole. Reading to just past the resume point
// leaves only the ends that reach beyond it to be read again.
Result<std::vector<Event>> read_window(BucketRef bucket, Timestamp from, Timestamp until,
                                       Timestamp resume_point) {
    HL_TRY_ASSIGN(std::vector<Event> events,
                  read_whole(bucket, from, std::max(until, resume_point) + kInstant));
    std::erase_if(events, [&](const Event& event) { return event.timestamp > until; });
    return events;
}

Result<std::vector<Event>> read_instant(BucketRef bucket, Timestamp instant) {
    HL_TRY_ASSIGN(std::vector<Event> events, read_whole(bucket, instant, instant));
    std::erase_if(events, [&](const Event& event) { return event.timestamp != instant; });
    return events;
}

// The source's events are compared as the destination would hold them once written, or a pass with nothing
// new would rewrite every event that the destination stores otherwise than it was given.
Result<> offer(BucketRef destination, std::vector<Event> events, Instants& instants) {
    if (events.empty()) return {};
    HL_TRY_ASSIGN(std::vector<std::optional<Event>> stored,
                  destination.store.as_stored(destination.id, events));
    for (std::size_t i = 0; i < events.size(); ++i) {
        Instant& instant = instants[events[i].timestamp];
        instant.offered.push_back(std::move(events[i]));
        instant.wanted.push_back(std::move(stored.at(i)));
    }
    return {};
}

struct Edit {
    std::vector<Event> missing;
    std::vector<std::int64_t> stale;

    [[nodiscard]] bool empty() const { return missing.empty() && stale.empty(); }
};

// What makes the destination hold at this instant just what it would hold of the source's events there. Each
// of those is paired with the first held event of the same duration and data; as both sides list an instant
// in much the same order, that is nearly always the first it tries.
Edit compare(const Instant& instant) {
    Edit edit;
    std::multimap<Duration, const Event*> unpaired;
    for (const Event& event : instant.held) unpaired.emplace(event.duration, &event);
    for (std::size_t i = 0; i < instant.offered.size(); ++i) {
        const std::optional<Event>& wanted = instant.wanted[i];
        if (!wanted) continue;
        const auto [first, last] = unpaired.equal_range(wanted->duration);
        const auto pair =
            std::find_if(first, last, [&](const auto& held) { return held.second->data == wanted->data; });
        if (pair != last) {
            unpaired.erase(pair);
        } else {
            edit.missing.emplace_back(instant.offered[i]).id.reset();
        }
    }
    for (const auto& [unused, event] : unpaired) {
        if (event->id) edit.stale.push_back(*event->id);
    }
    return edit;
}

Result<> write(BucketRef destination, const Edit& edit) {
    // In this order, a pass that stops in between loses nothing, and the next one removes what is left over.
    for (auto batch = edit.missing.begin(); batch != edit.missing.end();) {
        const auto batch_end = batch + std::min<std::ptrdiff_t>(kPageSize, edit.missing.end() - batch);
        HL_TRY(destination.store.insert_events(destination.id, {batch, batch_end}));
        batch = batch_end;
    }
    if (edit.stale.empty()) return {};
    return destination.store.delete_events(destination.id, edit.stale);
}

}  // namespace

Result<Reconciled> reconcile_boundary(BucketRef source, BucketRef destination, const Event& newest) {
    const Timestamp resume_point = event_end_time(newest);
    // The newest instant is compared however long its events have grown.
    const Timestamp from = std::min(resume_point - kWindow, newest.timestamp);

    Instants instants;
    HL_TRY_ASSIGN(std::vector<Event> offered, read_window(source, from, newest.timestamp, resume_point));
    HL_TRY(offer(destination, std::move(offered), instants));
    HL_TRY_ASSIGN(std::vector<Event> held, read_window(destination, from, newest.timestamp, resume_point));
    for (Event& event : held) instants[event.timestamp].held.push_back(std::move(event));

    // Of an instant before the window, each side shows only the events that reach into it, and what each
    // holds there decides. So both are read whole at that instant.
    for (auto& [timestamp, instant] : instants) {
        if (timestamp >= from) break;
        instant = {};
        HL_TRY_ASSIGN(std::vector<Event> all_offered, read_instant(source, timestamp));
        HL_TRY(offer(destination, std::move(all_offered), instants));
        HL_TRY_ASSIGN(instant.held, read_instant(destination, timestamp));
    }

    Reconciled reconciled;
    Edit edit;
    std::vector<Timestamp> edited;
    for (const auto& [timestamp, instant] : instants) {
        if (instant.held.empty()) {
            // An instant that the destination lacks goes whole when an event of it reaches past the resume
            // point: once the destination holds the instant, it holds all of it.
            if (std::ranges::none_of(instant.offered, [&](const Event& event) {
                    return event_end_time(event) > resume_point;
                }))
                continue;
            for (std::size_t i = 0; i < instant.offered.size(); ++i) {
                if (!instant.wanted[i]) continue;
                if (instant.offered[i].id) reconciled.held.insert(*instant.offered[i].id);
                edit.missing.emplace_back(instant.offered[i]).id.reset();
            }
            continue;
        }
        if (std::ranges::none_of(instant.wanted, [](const auto& wanted) { return wanted.has_value(); }))
            continue;

        Edit change = compare(instant);
        if (!change.empty()) edited.push_back(timestamp);
        std::ranges::move(change.missing, std::back_inserter(edit.missing));
        std::ranges::move(change.stale, std::back_inserter(edit.stale));
        for (const Event& event : instant.offered) {
            if (event.id) reconciled.held.insert(*event.id);
        }
    }

    HL_TRY(write(destination, edit));
    reconciled.deleted = std::ssize(edit.stale);
    for (const Timestamp instant : edited) {
        kSyncLog.info("   ~ Reconciled edited event at {}", format_timestamp_json(instant));
    }
    return reconciled;
}

}  // namespace hl::sync
