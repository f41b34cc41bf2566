#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "hl-base/time.h"
#include "hl-datastore/sqlite.h"

namespace hl::datastore {

// For each bucket, a duration that none of its events exceeds.
//
// No index can say which of the events that began before an instant reach it, so a read of one day would go
// through all the years before it or all those after it. With this bound it starts just before the day. A
// bucket is measured once, when it is first asked for, and again only after another connection has written.
class LongestEvents {
public:
    explicit LongestEvents(sqlite::Connection& connection);

    // No event that ends at or after `instant` begins before the result. Both are nanoseconds since 1970.
    [[nodiscard]] std::int64_t earliest_start(std::int64_t bucket_row, std::int64_t instant);

    // Every event that is written must be noted. Deletions need not be: the bound merely becomes generous.
    void note_event(std::int64_t bucket_row, Duration duration);
    void note_empty_bucket(std::int64_t bucket_row);

private:
    [[nodiscard]] std::optional<Duration> longest(std::int64_t bucket_row);

    sqlite::Connection* connection_;
    std::optional<std::int64_t> data_version_;
    std::map<std::int64_t, Duration> by_bucket_row_;
};

}  // namespace hl::datastore
