#pragma once

#include <compare>
#include <functional>
#include <string>

#include "hl-models/event.h"

namespace hl::datastore {

// What makes two events the same wherever histories are merged. The id takes no part.
struct EventIdentityKey {
    Timestamp timestamp;
    Duration duration;
    std::string data;  // compact JSON

    auto operator<=>(const EventIdentityKey&) const = default;
};

[[nodiscard]] EventIdentityKey event_identity_key(const Event& event);

}  // namespace hl::datastore

template <>
struct std::hash<hl::datastore::EventIdentityKey> {
    std::size_t operator()(const hl::datastore::EventIdentityKey& key) const;
};
