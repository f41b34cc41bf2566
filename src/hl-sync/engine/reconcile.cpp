#include "hl-sync/engine/reconcile.h"

#include <algorithm>
#include <array>
#include <deque>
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
// stays when a privacy rule is made later, and as its rules would store it now, none when they drop it, and
// as given where those rules cannot be known.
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
// new would rewrite every event that the destination stores otherwise than it was given. False where the
// destination cannot tell its rules; each event then counts as kept as it was given.
Result<bool> offer(BucketRef destination, std::vector<Event> events, Instants& instants) {
    if (events.empty()) return true;
    HL_TRY_ASSIGN(AccessMethod::StoredForms stored, destination.store.as_stored(destination.id, events));
    for (std::size_t i = 0; i < events.size(); ++i) {
        Event given = events[i];
        given.duration = destination.store.stored_duration(given.duration);
        std::optional<Event> kept = stored ? std::move(stored->at(i)) : given;
        Instant& instant = instants[events[i].timestamp];
        instant.offered.push_back({std::move(events[i]), std::move(given), std::move(kept)});
    }
    return stored.has_value();
}

// The held events of one instant, alike ones as one kind with a place for each, and the offers paired with
// them. An offer may take a place of the kind of either of its forms.
class Pairing {
public:
    explicit Pairing(const std::vector<Event>& held) {
        for (const Event& event : held) {
            std::optional<std::size_t> kind = kind_of(event);
            if (!kind) {
                kind = kinds_.size();
                kinds_.emplace_back();
                by_duration_.emplace(event.duration, *kind);
            }
            kinds_[*kind].held.push_back(&event);
        }
    }

    // Pairs the offers, and gives those that the rules keep and that find no place. Those that the rules keep
    // go first, since one that they drop needs no held event, and may keep one only where no other needs it.
    // A held event goes first to an offer that the rules store as it now, so that where one rule makes of an
    // event what another event is as given, the held one counts as the form that the rules make. Then the
    // others are paired one by one, which keeps the most of those paired.
    std::vector<const Offer*> pair(const std::vector<Offer>& offered) {
        std::vector<std::size_t> later;
        for (const Offer& offer : offered) {
            if (!offer.stored) continue;
            const std::size_t added = enter(offer);
            const std::optional<std::size_t> stored = forms_[added][0];
            if (stored && kinds_[*stored].paired.size() < kinds_[*stored].held.size()) {
                kinds_[*stored].paired.push_back(added);
            } else {
                later.push_back(added);
            }
        }
        std::vector<const Offer*> unplaced;
        for (const std::size_t offer : later) {
            if (!place(offer)) unplaced.push_back(offers_[offer]);
        }
        for (const Offer& offer : offered) {
            if (!offer.stored) static_cast<void>(place(enter(offer)));
        }
        return unplaced;
    }

    [[nodiscard]] std::vector<const Event*> unpaired() const {
        std::vector<const Event*> events;
        for (const Kind& kind : kinds_) {
            events.insert(events.end(), kind.held.begin() + std::ssize(kind.paired), kind.held.end());
        }
        return events;
    }

private:
    struct Kind {
        std::vector<const Event*> held;
        std::vector<std::size_t> paired;  // offers, no more than held events
    };
    // The kinds of an offer's form as the rules store it now, and as it was given, where they differ.
    using Forms = std::array<std::optional<std::size_t>, 2>;
    // An offer that takes a place of a kind, leaving its place of the kind `from`, if any.
    struct Move {
        std::size_t offer;
        std::optional<std::size_t> from;
    };

    std::size_t enter(const Offer& offer) {
        offers_.push_back(&offer);
        Forms& forms = forms_.emplace_back();
        forms = {offer.stored ? kind_of(*offer.stored) : std::nullopt, kind_of(offer.given)};
        if (forms[0] == forms[1]) forms[1].reset();
        return forms_.size() - 1;
    }

    // Pairs the offer with a free place, moving offers paired before to a place of their other form where
    // that makes room. False when it finds no way.
    bool place(std::size_t added) {
        // Breadth first, so that no chain of moves is followed on the stack.
        std::map<std::size_t, Move> reached;
        std::deque<std::size_t> queue;
        const auto reach = [&](std::size_t moved, std::optional<std::size_t> from) {
            for (const std::optional<std::size_t>& kind : forms_[moved]) {
                if (kind && kind != from && reached.try_emplace(*kind, Move{moved, from}).second)
                    queue.push_back(*kind);
            }
        };
        reach(added, std::nullopt);
        for (; !queue.empty(); queue.pop_front()) {
            Kind& kind = kinds_[queue.front()];
            if (kind.paired.size() < kind.held.size()) {
                shift_into(queue.front(), reached);
                return true;
            }
            for (const std::size_t paired : kind.paired) reach(paired, queue.front());
        }
        return false;
    }

    [[nodiscard]] std::optional<std::size_t> kind_of(const Event& form) const {
        const auto [first, last] = by_duration_.equal_range(form.duration);
        const auto found = std::find_if(first, last, [&](const auto& kind) {
            return kinds_[kind.second].held.front()->data == form.data;
        });
        return found == last ? std::nullopt : std::optional(found->second);
    }

    // Each offer on the way by which the kind `free` was reached moves into the place that the next one left.
    void shift_into(std::size_t free, const std::map<std::size_t, Move>& reached) {
        for (std::optional<std::size_t> into = free; into;) {
            const Move& move = reached.at(*into);
            kinds_[*into].paired.push_back(move.offer);
            if (move.from) std::erase(kinds_[*move.from].paired, move.offer);
            into = move.from;
        }
    }

    std::vector<Kind> kinds_;
    std::multimap<Duration, std::size_t> by_duration_;
    std::vector<const Offer*> offers_;  // in the order in which they were entered
    std::vector<Forms> forms_;          // of each of them
};

struct Edit {
    std::vector<Event> missing;
    std::vector<std::int64_t> stale;

    [[nodiscard]] bool empty() const { return missing.empty() && stale.empty(); }
};

// The data that all events of one length share, where they do.
class SharedData {
public:
    void add(const Event& event) {
        const auto [entry, added] = by_duration_.try_emplace(event.duration, &event.data);
        if (!added && entry->second && !(*entry->second == event.data)) entry->second = nullptr;
    }

    // Whether one of the events that last as long as `event` holds other data.
    [[nodiscard]] bool differs(const Event& event) const {
        const auto found = by_duration_.find(event.duration);
        return found != by_duration_.end() && (!found->second || !(*found->second == event.data));
    }

private:
    std::map<Duration, const EventData*> by_duration_;  // null where they differ
};

// Privacy rules change no duration, so where they are not known, a held event may yet be the stored form of
// any offer of its instant that lasts as long and holds other data: one that found no place, and one paired
// with a copy as given too, since a pass beside such rules writes that copy beside a redacted one. Such held
// events stay; a second copy of the one offer as given goes, as it does where the rules are known. The offers
// that found no place stay back where there are no more of them than of the unpaired held events of their
// length, each of which may stand for one; where there are more, one of them at least is new, and which
// cannot be told, so all are written, which may store one of them twice until the rules can be read again,
// rather than lose one.
void keep_what_cannot_be_judged(const Instant& instant, std::vector<const Offer*>& missing,
                                std::vector<const Event*>& stale) {
    SharedData offered;
    for (const Offer& offer : instant.offered) offered.add(offer.given);
    std::map<Duration, std::pair<std::size_t, std::size_t>> counts;  // of the missing and of the stale
    for (const Offer* offer : missing) ++counts[offer->given.duration].first;
    for (const Event* event : stale) ++counts[event->duration].second;
    std::erase_if(missing, [&](const Offer* offer) {
        const auto [offers, held] = counts.at(offer->given.duration);
        return held > 0 && offers <= held;
    });
    std::erase_if(stale, [&](const Event* event) { return offered.differs(*event); });
}

// What makes the destination hold at this instant what it would hold of the source's events there, as
// `sync_bucket` pairs them.
Edit compare(const Instant& instant, bool rules_known) {
    Pairing pairing(instant.held);
    std::vector<const Offer*> missing = pairing.pair(instant.offered);
    std::vector<const Event*> stale = pairing.unpaired();
    if (!rules_known) keep_what_cannot_be_judged(instant, missing, stale);

    Edit edit;
    for (const Offer* offer : missing) edit.missing.emplace_back(offer->event).id.reset();
    for (const Event* event : stale) {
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

// Whether an event on either side ends at `edge` or later.
bool reaches(const Instant& instant, Timestamp edge) {
    const auto ends_there = [&](const Event& event) { return event_end_time(event) >= edge; };
    return std::ranges::any_of(instant.offered, ends_there, &Offer::event) ||
           std::ranges::any_of(instant.held, ends_there);
}

}  // namespace

Result<Reconciled> reconcile_boundary(BucketRef source, BucketRef destination, const Event& newest,
                                      std::optional<Timestamp> start) {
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
    HL_TRY_ASSIGN(const bool rules_known, offer(destination, std::move(offered), instants));

    Reconciled reconciled;
    // Of the source's events here that reach the resume point, those that the destination held already.
    const auto count_duplicates = [&](const Instant& instant, const std::vector<Event>& missing) {
        const auto reaching = [&](const Event& event) { return event_end_time(event) >= resume_point; };
        const auto kept = std::ranges::count_if(
            instant.offered, [&](const Offer& offer) { return offer.stored && reaching(offer.event); });
        reconciled.duplicates += static_cast<std::size_t>(kept - std::ranges::count_if(missing, reaching));
    };
    Edit edit;
    std::vector<Timestamp> edited;
    for (const auto& [timestamp, instant] : instants) {
        // What begins before the window and ends before it, or what `start` leaves out, stays as it is on
        // either side. What begins in the window counts however long before it an event of negative length
        // ends.
        if ((timestamp < from && !reaches(instant, from)) ||
            (start && timestamp < *start && !reaches_past(instant, *start)))
            continue;
        // An instant that only the source holds is written whole. One that reaches past the resume point is
        // new here; any other may hold events that the destination's rules dropped before and keep now, since
        // the source edited them or a rule was removed, and is compared as an edit.
        if (instant.held.empty() && reaches_past(instant, resume_point)) {
            for (const Offer& offer : instant.offered) {
                if (offer.stored) edit.missing.emplace_back(offer.event).id.reset();
            }
            continue;
        }
        // An instant that only the destination holds keeps what it holds.
        if (instant.offered.empty()) continue;

        Edit change = compare(instant, rules_known);
        if (!change.empty()) edited.push_back(timestamp);
        reconciled.replaced +=
            static_cast<std::int64_t>(std::min(change.missing.size(), change.stale.size()));
        count_duplicates(instant, change.missing);
        std::ranges::move(change.missing, std::back_inserter(edit.missing));
        std::ranges::move(change.stale, std::back_inserter(edit.stale));
    }

    HL_TRY(write(destination, edit));
    reconciled.deleted = std::ssize(edit.stale);
    for (const Timestamp instant : edited) {
        kSyncLog.info("   ~ Reconciled edited event at {}", format_timestamp_json(instant));
    }
    return reconciled;
}

}  // namespace hl::sync
