/*
 * Folds the events into chunks in one pass, lengthening the last chunk while the value under the
 * key repeats.
 */
#include "hl-transform/chunk.h"

namespace hl::transform {

std::vector<Event> chunk_events_by_key(std::span<const Event> events, std::string_view key) {
    std::vector<Event> chunks;
    const json::Value* run_value = nullptr;
    for (const Event& event : events) {
        const json::Value* value = event.data->find(key);
        if (value == nullptr) continue;
        if (run_value != nullptr && *value == *run_value) {
            chunks.back().duration += event.duration;
        } else {
            chunks.push_back(event);
            // Points into the input event's data, not into `chunks`, whose elements can move as it
            // grows.
            run_value = value;
        }
    }
    return chunks;
}

}  // namespace hl::transform
