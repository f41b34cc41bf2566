/*
 * Reduces an event to its start, duration and JSON text, and hashes these for unordered
 * containers.
 */
#include "hl-datastore/event_identity.h"

namespace hl::datastore {

EventIdentityKey event_identity_key(const Event& event) {
    return {event.timestamp, event.duration, json::to_text(*event.data)};
}

}  // namespace hl::datastore

std::size_t std::hash<hl::datastore::EventIdentityKey>::operator()(
    const hl::datastore::EventIdentityKey& key) const {
    constexpr std::size_t kPrime = 1'000'003;
    const std::hash<std::int64_t> of_integer;
    std::size_t combined = std::hash<std::string>()(key.data);
    // A timestamp without a nanosecond count hashes as 0, which only adds collisions: equality
    // still compares the timestamps themselves.
    combined = combined * kPrime + of_integer(key.timestamp.unix_nanos().value_or(0));
    return combined * kPrime + of_integer(key.duration.nanos());
}
