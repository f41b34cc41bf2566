/*
 * Groups events by the values they have under the given keys and adds up the durations of each
 * group. Each event's data is turned into a text, the text into a group number, and the number
 * into a place in the result, so groups come out in the order in which they first appear.
 */
#include "hl-transform/merge.h"

#include <optional>
#include <unordered_map>

#include "hl-transform/data_memo.h"

namespace hl::transform {
namespace {

// The values as a JSON array. Joined any more loosely, (1, 5.5) and (1.5, 5) could give one text.
std::optional<std::string> group_text(const json::Object& data, std::span<const std::string> keys) {
    std::string text;
    json::Writer out(text);
    out.begin_array();
    for (const std::string& key : keys) {
        const json::Value* value = data.find(key);
        if (value == nullptr) return std::nullopt;
        out.value(*value);
    }
    out.end_array();
    return text;
}

}  // namespace

std::vector<Event> merge_events_by_keys(std::span<const Event> events, std::span<const std::string> keys) {
    if (keys.empty()) return {};

    std::unordered_map<std::string, std::size_t> positions;
    DataMemo position_of([&](const EventData& data) -> std::optional<std::size_t> {
        auto text = group_text(*data, keys);
        if (!text) return std::nullopt;
        // A new text gets the count of texts before it as its number; a known one keeps the number
        // it has.
        return positions.try_emplace(std::move(*text), positions.size()).first->second;
    });

    std::vector<Event> groups;
    for (const Event& event : events) {
        const std::optional<std::size_t> position = position_of(event.data);
        if (!position) continue;
        // Numbers and groups grow in step, so a number equal to the size means a new group. Values
        // a, b, a give 0, 1, 0: two events are added, then the third lengthens the first.
        if (*position == groups.size()) {
            groups.push_back(event);
        } else {
            groups[*position].duration += event.duration;
        }
    }
    return groups;
}

}  // namespace hl::transform
