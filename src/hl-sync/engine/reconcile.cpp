#include "hl-sync/engine/reconcile.h"

#include <algorithm>
#include <map>
#include <string>

#include "hl-sync/engine/engine_log.h"
#include "hl-sync/engine/pager.h"

namespace hl::sync {
namespace {

constexpr Duration kWindow = std::chrono::days(7);
constexpr Duration kInstant = Duration::from_nanos(1);

// Events by the instant at which they begin.
using Instants = std::map<Timestamp, std::vector<Event>>;

// The events that begin from `from` to `until`, whole.
Result<Instants> read_instants(BucketRef bucket, Timestamp from, Timestamp until, Timestamp resume_point) {
    // An event that began earlier comes cut at the instant before `from`, and so is told from those that
    // begin there. Reading to just past the resume point leaves only the ends that reach beyond it to be read
    // again.
    const Timestamp end = std::max(until, resume_point) + kInstant;
    HL_TRY_ASSIGN(std::vector<Event> events,
                  bucket.store.get_events(bucket.id, {.start = from - kInstant, .end = end}));
    std::erase_if(events,
                  [&](const Event& event) { return event.timestamp < from || event.timestamp > until; });
    HL_TRY(restore_cut_ends(bucket, events, end));

    Instants instants;
    for (Event& event : events) instants[event.timestamp].push_back(std::move(event));
    return instants;
}

bool alike(const Event& a, const Event& b) {
    return a.duration == b.duration && a.data == b.data;
}

struct Edit {
    std::vector<Event> missing;
    std::vector<std::int64_t> stale;
};

// What makes the events of one instant that are `held` those that are `wanted`.
void compare(std::span<const Event> wanted, std::span<const Event> held, Edit& edit) {
    using Key = std::pair<Duration, std::string>;
    const auto key = [](const Event& event) { return Key{event.duration, json::to_text(*event.data)}; };

    std::multimap<Key, const Event*> unpaired;
    for (const Event& event : held) unpaired.emplace(key(event), &event);
    for (const Event& event : wanted) {
        if (const auto pair = unpaired.find(key(event)); pair != unpaired.end()) {
            unpaired.erase(pair);
        } else {
            edit.missing.emplace_back(event).id.reset();
        }
    }
    for (const auto& [unused, event] : unpaired) {
        if (event->id) edit.stale.push_back(*event->id);
    }
}

Result<> write(BucketRef destination, Edit edit) {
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

Result<std::vector<Event>> reconcile_boundary(BucketRef source, BucketRef destination, const Event& newest) {
    const Timestamp resume_point = event_end_time(newest);
    // The newest instant is compared however long its events have grown.
    const Timestamp from = std::min(resume_point - kWindow, newest.timestamp);
    HL_TRY_ASSIGN(Instants offered, read_instants(source, from, newest.timestamp, resume_point));
    HL_TRY_ASSIGN(const Instants held, read_instants(destination, from, newest.timestamp, resume_point));

    Edit edit;
    std::vector<Timestamp> edited;
    std::vector<Event> shared;
    for (auto& [instant, wanted] : offered) {
        const auto found = held.find(instant);
        if (found == held.end()) continue;
        if (!std::ranges::equal(wanted, found->second, alike)) {
            const std::size_t changes = edit.missing.size() + edit.stale.size();
            compare(wanted, found->second, edit);
            if (edit.missing.size() + edit.stale.size() > changes) edited.push_back(instant);
        }
        std::ranges::move(wanted, std::back_inserter(shared));
    }

    HL_TRY(write(destination, std::move(edit)));
    for (const Timestamp instant : edited) {
        kSyncLog.info("   ~ Reconciled edited event at {}", format_timestamp_json(instant));
    }
    return shared;
}

}  // namespace hl::sync
