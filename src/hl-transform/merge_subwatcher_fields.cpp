#include "hl-transform/merge_subwatcher_fields.h"

#include <algorithm>
#include <map>
#include <ranges>
#include <tuple>
#include <utility>

#include "hl-base/text.h"

namespace hl::transform {
namespace {

// From `start` to the start of the next stretch, the fields come from `source`; null where no event gives
// any.
struct Stretch {
    Timestamp start;
    const Event* source;
};

// Those with a length, each winning over all before it: by start, then by end, then the first listed last.
std::vector<const Event*> by_precedence(std::span<const Event> events) {
    std::vector<const Event*> ranked;
    for (const auto& event : std::ranges::reverse_view(events)) {
        if (event.duration > Duration()) ranked.push_back(&event);
    }
    std::ranges::stable_sort(ranked, {},
                             [](const Event* event) { return std::tie(event->timestamp, event->duration); });
    return ranked;
}

// Which event wins at a moment does not depend on the base event, so it is worked out once for all time.
std::vector<Stretch> timeline_of(std::span<const Event> subwatcher_events) {
    std::vector<Stretch> timeline{{Timestamp::min(), nullptr}};
    std::vector<const Event*> open;  // the winner last; those beneath it may have ended
    const auto begin_stretch = [&](Timestamp start) {
        if (timeline.back().start == start) timeline.pop_back();
        timeline.push_back({start, open.empty() ? nullptr : open.back()});
    };
    const auto close_until = [&](Timestamp limit) {
        while (!open.empty() && event_end_time(*open.back()) <= limit) {
            const Timestamp end = event_end_time(*open.back());
            while (!open.empty() && event_end_time(*open.back()) <= end) open.pop_back();
            begin_stretch(end);
        }
    };
    for (const Event* event : by_precedence(subwatcher_events)) {
        close_until(event->timestamp);
        open.push_back(event);
        begin_stretch(event->timestamp);
    }
    close_until(Timestamp::max());
    return timeline;
}

// Builds the data of the pieces, once for each pair of data objects. Those must outlive it.
class FieldCopier {
public:
    FieldCopier(std::span<const std::string> fields, bool overwrite)
        : fields_(fields), overwrite_(overwrite) {}

    const EventData& merged(const EventData& base, const EventData& source) {
        const auto [entry, is_new] = known_.try_emplace({base.identity(), source.identity()});
        if (is_new) entry->second = with_fields(*base, *source);
        return entry->second;
    }

private:
    json::Object with_fields(json::Object data, const json::Object& source) const {
        for (const std::string& field : fields_) {
            const json::Value* value = source.find(field);
            if (value != nullptr && (overwrite_ || !data.contains(field))) data.set(field, *value);
        }
        return data;
    }

    std::span<const std::string> fields_;
    bool overwrite_;
    std::map<std::pair<const void*, const void*>, EventData> known_;
};

void append_pieces(std::vector<Event>& result, const Event& base, std::span<const Stretch> timeline,
                   FieldCopier& copier) {
    const Timestamp base_end = event_end_time(base);
    auto next = std::ranges::upper_bound(timeline, base.timestamp, {}, &Stretch::start);
    for (Timestamp start = base.timestamp;; start = next++->start) {
        const bool is_last = next == timeline.end() || next->start >= base_end;
        const Duration length = (is_last ? base_end : next->start) - start;
        const Event* source = std::prev(next)->source;
        const EventData& data = source != nullptr ? copier.merged(base.data, source->data) : base.data;
        if (start != base.timestamp && result.back().data == data) {
            result.back().duration += length;
        } else {
            result.push_back({base.id, start, length, data});
        }
        if (is_last) return;
    }
}

}  // namespace

Result<std::vector<Event>> merge_subwatcher_fields(std::span<const Event> base_events,
                                                   std::span<const Event> subwatcher_events,
                                                   std::span<const std::string> fields,
                                                   std::string_view conflict) {
    if (conflict != "base_wins" && conflict != "sub_wins") {
        return fail("conflict must be 'base_wins' or 'sub_wins', got {}", quoted_text(conflict));
    }
    const std::vector<Stretch> timeline = timeline_of(subwatcher_events);
    FieldCopier copier(fields, conflict == "sub_wins");

    std::vector<Event> result;
    result.reserve(base_events.size());
    for (const Event& base : base_events) {
        if (base.duration > Duration()) {
            append_pieces(result, base, timeline, copier);
        } else {
            result.push_back(base);
        }
    }
    return result;
}

}  // namespace hl::transform
