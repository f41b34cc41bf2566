#pragma once

#include <map>
#include <string>
#include <string_view>

#include "hl-datastore/instance.h"

namespace hl::datastore {

// By bucket id, the stored event that the bucket's next heartbeat may extend; it makes a steady stream of
// heartbeats one UPDATE each and no read. Whoever else changes a bucket's events must remove its entry.
using LastEventCache = std::map<std::string, Event, std::less<>>;

// Extends the bucket's last event or stores the heartbeat as a new one, and gives that event with its id.
[[nodiscard]] DatastoreResponse<Event> store_heartbeat(DatastoreInstance& store, std::string_view bucket_id,
                                                       Event heartbeat, double pulsetime,
                                                       LastEventCache& last_event_cache);

}  // namespace hl::datastore
