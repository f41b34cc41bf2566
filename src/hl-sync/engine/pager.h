#pragma once

#include "hl-sync/engine/access_method.h"

namespace hl::sync {

// The least step between two instants.
inline constexpr Duration kInstant = Duration::from_nanos(1);

// A store cuts the events it answers at the request's end. Gives each of them that may have been cut there
// the end that it has in the store, which costs a request.
[[nodiscard]] Result<> restore_cut_ends(BucketRef bucket, std::span<Event> events, Timestamp end);

// The events that overlap the closed interval from `start` to `end`, each as it is stored, newest first. Each
// one that may have been cut at either bound costs a request.
[[nodiscard]] Result<std::vector<Event>> read_whole(BucketRef bucket, Timestamp start, Timestamp end);

// `for_each_page` for a store that only answers newest first and cuts events at a request's end, as the
// server does. It reads the bucket twice: down, to learn where the pages fall, and up again.
[[nodiscard]] Result<> page_oldest_first(BucketRef bucket, std::optional<Timestamp> start,
                                         AccessMethod::PageVisitor visit);

}  // namespace hl::sync
