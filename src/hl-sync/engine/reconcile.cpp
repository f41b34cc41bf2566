#include "hl-sync/engine/reconcile.h"

#include <map>

#include "hl-sync/engine/boundary.h"
#include "hl-sync/engine/engine_log.h"

namespace hl::sync {
namespace {

constexpr Duration kWindow = std::chrono::days(7);

// Events by start and duration.
using EditGroups = std::map<std::pair<Timestamp, Duration>, std::vector<Event>>;

EditGroups group_by_span(std::span<const Event> events, Timestamp from, Timestamp until) {
    EditGroups groups;
    for (const Event& event : events) {
        if (event.timestamp < from || event.timestamp >= until) continue;
        groups[{event.timestamp, event.duration}].push_back(event);
    }
    return groups;
}

// Recognises what an earlier pass stored of an event that it cut at its resume point. Such a tail may happen
// to share its span with another event, of which it is no stale form.
class TailFinder {
public:
    explicit TailFinder(std::span<const Event> source_events) : source_events_(source_events) {}

    bool is_tail(const Event& event) {
        if (earliest_start_.empty()) {
            // They are newest first, so the earliest is the last to be assigned.
            for (const Event& whole : source_events_) earliest_start_[boundary_key(whole)] = whole.timestamp;
        }
        const auto found = earliest_start_.find(boundary_key(event));
        return found != earliest_start_.end() && found->second < event.timestamp;
    }

private:
    std::span<const Event> source_events_;
    std::map<BoundaryKey, Timestamp> earliest_start_;  // filled on first use, as most passes see no edit
};

struct Edit {
    std::vector<Event> missing;
    std::vector<std::int64_t> stale;
};

Edit compare(std::span<const Event> wanted, std::span<const Event> held, TailFinder& tails) {
    std::multimap<std::string, const Event*> unpaired;
    for (const Event& event : held) unpaired.emplace(json::to_text(*event.data), &event);

    Edit edit;
    for (const Event& event : wanted) {
        const std::string data = json::to_text(*event.data);
        if (const auto first = unpaired.lower_bound(data); first != unpaired.end() && first->first == data) {
            unpaired.erase(first);
        } else {
            edit.missing.emplace_back(event).id.reset();
        }
    }
    for (const auto& [data, event] : unpaired) {
        if (event->id && !tails.is_tail(*event)) edit.stale.push_back(*event->id);
    }
    return edit;
}

}  // namespace

Result<> reconcile_boundary(BucketRef source, BucketRef destination, Timestamp resume_point) {
    // An event that began before the window is cut at the instant before it, and so is told from those
    // inside.
    const Timestamp from = resume_point - kWindow;
    const datastore::EventSelection window{.start = from - Duration::from_nanos(1), .end = resume_point};
    HL_TRY_ASSIGN(const std::vector<Event> source_events, source.store.get_events(source.id, window));
    HL_TRY_ASSIGN(const std::vector<Event> held_events, destination.store.get_events(destination.id, window));
    if (source_events == held_events) return {};

    const EditGroups held_groups = group_by_span(held_events, from, resume_point);
    TailFinder tails(source_events);
    for (const auto& [span, wanted] : group_by_span(source_events, from, resume_point)) {
        const auto held = held_groups.find(span);
        if (held == held_groups.end() || held->second == wanted) continue;

        const auto [missing, stale] = compare(wanted, held->second, tails);
        if (missing.empty() && stale.empty()) continue;
        // In this order, a pass that stops in between loses nothing.
        if (!missing.empty()) HL_TRY(destination.store.insert_events(destination.id, missing));
        if (!stale.empty()) HL_TRY(destination.store.delete_events(destination.id, stale));
        kSyncLog.info("   ~ Reconciled edited event at {}", format_timestamp_json(span.first));
    }
    return {};
}

}  // namespace hl::sync
