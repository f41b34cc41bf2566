#include "hl-sync/engine/reconcile.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "hl-sync/engine/engine_log.h"
#include "hl-sync/engine/pager.h"
#include "hl-sync/engine/whole_events.h"

namespace hl::sync {
namespace {

constexpr Duration kWindow = std::chrono::days(7);

// An event of the source, and the two forms in which the destination may hold it: as it was given, which
// stays when a privacy rule is made later, and as its rules would store it now, none when they drop it.
struct Offer {
    Event event;
    Event given;
    std::optional<Event> stored;
};

// What the two sides hold at one instant.
struct Instant {
    std::vector<Offer> offered;
    std::vector<Event> held;
};

using Instants = std::map<Timestamp, Instant>;

// The source's events are compared as the destination would hold them once written, or a pass with nothing
// new would rewrite every event that the destination stores otherwise than it was given.
Result<> offer(BucketRef destination, std::vector<Event> events, Instants& instants) {
    if (events.empty()) return {};
    HL_TRY_ASSIGN(std::vector<std::optional<Event>> stored,
                  destination.store.as_stored(destination.id, events));
    for (std::size_t i = 0; i < events.size(); ++i) {
        Event given = events[i];
        given.duration = destination.store.stored_duration(given.duration);
        Instant& instant = instants[events[i].timestamp];
        instant.offered.push_back({std::move(events[i]), std::move(given), std::move(stored.at(i))});
    }
    return {};
}

struct Edit {
    std::vector<Event> missing;
    std::vector<std::int64_t> stale;

    [[nodiscard]] bool empty() const { return missing.empty() && stale.empty(); }
};

// What makes the destination hold at this instant just what it would hold of the source's events there. Each
// of those is paired with the first held event of the same duration and data, in either of its forms: first
// as it was given, then as it would be stored. As both sides list an instant in much the same order, that is
// nearly always the first it tries.
Edit compare(const Instant& instant) {
    std::multimap<Duration, const Event*> unpaired;
    for (const Event& event : instant.held) unpaired.emplace(event.duration, &event);
    const auto pair = [&](const Event& form) {
        const auto [first, last] = unpaired.equal_range(form.duration);
        const auto held = std::find_if(
            first, last, [&](const auto& candidate) { return candidate.second->data == form.data; });
        if (held == last) return false;
        unpaired.erase(held);
        return true;
    };

    std::vector<const Offer*> unmatched;
    for (const Offer& offer : instant.offered) {
        if (!pair(offer.given)) unmatched.push_back(&offer);
    }
    Edit edit;
    for (const Offer* offer : unmatched) {
        if (offer->stored && !pair(*offer->stored)) edit.missing.emplace_back(offer->event).id.reset();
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

bool reaches_past(const Instant& instant, Timestamp edge) {
    return std::ranges::any_of(instant.offered,
                               [&](const Offer& offer) { return event_end_time(offer.event) > edge; });
}

}  // namespace

Result<Reconciled> reconcile_boundary(BucketRef source, BucketRef destination, const Event& newest) {
    const Timestamp resume_point = event_end_time(newest);
    // The newest instant is compared however long its events have grown.
    const Timestamp from = std::min(resume_point - kWindow, newest.timestamp);
    // Reading to just past the resume point leaves only the ends that reach beyond it to be fetched.
    const Timestamp until = std::max(newest.timestamp, resume_point) + kInstant;

    WholeEvents source_events(source);
    WholeEvents destination_events(destination);
    HL_TRY_ASSIGN(std::vector<Event> offered, source_events.overlapping(from, until, newest.timestamp));
    HL_TRY_ASSIGN(std::vector<Event> held, destination_events.overlapping(from, until, newest.timestamp));

    // Of an instant before the window, each side has shown only the events that reach into it; both are read
    // whole there.
    std::set<Timestamp> earlier;
    for (const std::vector<Event>* events : {&offered, &held}) {
        for (const Event& event : *events) {
            if (event.timestamp < from) earlier.insert(event.timestamp);
        }
    }
    const auto before_window = [&](const Event& event) { return event.timestamp < from; };
    std::erase_if(offered, before_window);
    std::erase_if(held, before_window);
    for (const Timestamp instant : earlier) {
        HL_TRY_ASSIGN(std::vector<Event> at_source, source_events.at(instant));
        std::ranges::move(at_source, std::back_inserter(offered));
        HL_TRY_ASSIGN(std::vector<Event> at_destination, destination_events.at(instant));
        std::ranges::move(at_destination, std::back_inserter(held));
    }

    Instants instants;
    for (Event& event : held) instants[event.timestamp].held.push_back(std::move(event));
    HL_TRY(offer(destination, std::move(offered), instants));

    Reconciled reconciled;
    const auto count_duplicates = [&](const Instant& instant) {
        reconciled.duplicates += std::ranges::count_if(instant.offered, [&](const Offer& offer) {
            return offer.stored && event_end_time(offer.event) >= resume_point;
        });
    };
    Edit edit;
    std::vector<Timestamp> edited;
    for (const auto& [timestamp, instant] : instants) {
        if (instant.held.empty()) {
            // Written whole or not at all.
            if (!reaches_past(instant, resume_point)) continue;
            for (const Offer& offer : instant.offered) {
                if (offer.stored) edit.missing.emplace_back(offer.event).id.reset();
            }
            count_duplicates(instant);
            continue;
        }
        if (std::ranges::none_of(instant.offered,
                                 [](const Offer& offer) { return offer.stored.has_value(); }))
            continue;

        Edit change = compare(instant);
        if (!change.empty()) edited.push_back(timestamp);
        std::ranges::move(change.missing, std::back_inserter(edit.missing));
        std::ranges::move(change.stale, std::back_inserter(edit.stale));
        count_duplicates(instant);
    }

    HL_TRY(write(destination, edit));
    reconciled.deleted = std::ssize(edit.stale);
    for (const Timestamp instant : edited) {
        kSyncLog.info("   ~ Reconciled edited event at {}", format_timestamp_json(instant));
    }
    return reconciled;
}

}  // namespace hl::sync
