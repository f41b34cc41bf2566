#pragma once

#include <cstdint>

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// The least step between two instants.
inline constexpr Duration kInstant = Duration::from_nanos(1);

// A request for one event costs about as much as a list of this many.
inline constexpr std::uint64_t kEventsWorthARequest = 64;

// Whether the store may have cut the event at `end`.
[[nodiscard]] bool may_be_cut(const Event& event, Timestamp end);

// Replaces each of the events, which have ids, with the form in which the store holds it: all of them through
// two requests where a read from the earliest start among them on costs less than a request for each, and
// otherwise through a request for each.
[[nodiscard]] Result<> fetch_stored(BucketRef bucket, std::span<Event> events);

// A store cuts the events it answers at the request's end. Gives each of them that may have been cut there
// the end that it has in the store, through `fetch_stored`.
[[nodiscard]] Result<> restore_cut_ends(BucketRef bucket, std::span<Event> events, Timestamp end);

// `for_each_page` for a store that only answers newest first and cuts events at a request's end, as the
// server does. It reads the bucket twice: down, to learn where the pages fall, and up again.
[[nodiscard]] Result<> page_oldest_first(BucketRef bucket, std::optional<Timestamp> from,
                                         AccessMethod::PageVisitor visit);

}  // namespace hl::sync
