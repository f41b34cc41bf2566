#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/crypto.h"
#include "hl-models/time_interval.h"

namespace hl::server {

struct QueryCacheKey {
    TimeInterval period;
    Sha256Digest digest;  // of the program

    friend auto operator<=>(const QueryCacheKey&, const QueryCacheKey&) = default;
};

[[nodiscard]] QueryCacheKey query_cache_key(std::string_view query_text, const TimeInterval& period);

// Sorts the ranges and joins those that overlap or touch. More than `max_count` become one that covers them
// all.
[[nodiscard]] std::vector<TimeInterval> normalize_ranges(std::vector<TimeInterval> ranges,
                                                         std::size_t max_count);

struct QueryCacheLimits {
    Duration recent_window = std::chrono::minutes(10);  // a period that ended since may still receive events
    std::size_t max_entries = 10'000;
    std::size_t max_bytes = std::size_t{128} << 20;
    std::size_t max_history = 10'000;  // writes remembered for the queries that are running
};

// The results of programs over periods that lie in the past. All ranges include both ends. Any thread may
// call it.
class QueryCache {
public:
    using Text = std::shared_ptr<const std::string>;

    explicit QueryCache(QueryCacheLimits limits = {}) : limits_(limits) {}

    [[nodiscard]] bool is_cacheable(const TimeInterval& period, Timestamp now = Timestamp::now()) const;

    [[nodiscard]] Text lookup(const QueryCacheKey& key);

    // A query takes this before it runs and hands it to `insert`, which refuses a result that a write has
    // overtaken meanwhile. The results used least recently make room.
    [[nodiscard]] std::uint64_t write_sequence() const;
    bool insert(const QueryCacheKey& key, Text result, std::uint64_t snapshot);

    // To be called after the write, whatever its bucket.
    void invalidate_ranges(std::vector<TimeInterval> ranges);
    void invalidate_all();

    // To be called before a lookup, with the datastore's count. A transaction that was lost takes with it
    // writes that results may show, so a count that has grown empties the cache.
    void observe_failed_commits(std::uint64_t count);

private:
    struct CachedQueryResult {
        Text result;
        std::uint64_t last_access;
    };
    using Entries = std::map<QueryCacheKey, CachedQueryResult>;

    void record_write(std::vector<TimeInterval> ranges);
    [[nodiscard]] bool overtaken(const TimeInterval& period, std::uint64_t snapshot) const;
    Entries::iterator remove(Entries::iterator entry);

    const QueryCacheLimits limits_;

    mutable std::mutex mutex_;
    Entries entries_;
    std::size_t total_bytes_ = 0;
    std::uint64_t failed_commits_ = 0;
    std::uint64_t access_clock_ = 0;
    std::uint64_t write_sequence_ = 0;
    std::deque<std::vector<TimeInterval>>
        history_;  // the ranges of the latest writes; the last is `write_sequence_`
};

}  // namespace hl::server
