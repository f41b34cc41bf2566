/*
 * Keeps query results in a map ordered by period and program digest, and drops them when a write
 * touches their period. Each write gets a number, and its ranges go into a bounded history. A
 * query notes the number before it runs, and `insert` compares its period with the writes recorded
 * since, so a result that was overtaken is not stored. One mutex guards the entries, the byte
 * total, the counters and the history.
 */
#include "hl-server/endpoints/query_cache.h"

#include <algorithm>

namespace hl::server {
namespace {

// Bounds what one write costs, however many events it brings.
constexpr std::size_t kMaxRangesPerWrite = 64;
// Charged to each entry on top of its text, so many tiny results still use up `max_bytes`. A text
// of 44 bytes counts as 100.
constexpr std::size_t kEntryOverhead = 56;
constexpr TimeInterval kAllTime{Timestamp::min(), Timestamp::max()};

std::size_t entry_size(const std::string& result) {
    return result.size() + kEntryOverhead;
}

bool overlaps_any(const TimeInterval& period, const std::vector<TimeInterval>& ranges) {
    return std::ranges::any_of(ranges, [&](const TimeInterval& range) {
        return range.start <= period.end && period.start <= range.end;
    });
}

}  // namespace

QueryCacheKey query_cache_key(std::string_view query_text, const TimeInterval& period) {
    return {period, sha256(query_text)};
}

std::vector<TimeInterval> normalize_ranges(std::vector<TimeInterval> ranges, std::size_t max_count) {
    // A heartbeat may have a negative duration.
    for (TimeInterval& range : ranges) {
        // Overlap tests and joining both rely on start not being after end: 7..5 becomes 5..7.
        if (range.end < range.start) std::swap(range.start, range.end);
    }
    std::ranges::sort(ranges);
    std::vector<TimeInterval> joined;
    for (const TimeInterval& range : ranges) {
        if (joined.empty() || joined.back().end < range.start) {
            joined.push_back(range);
        } else {
            joined.back().end = std::max(joined.back().end, range.end);
        }
    }
    // The covering range may evict results that no write touched, but it misses none that one did.
    // An empty list fails this test, so `front` is not called on it.
    if (joined.size() > max_count) return {{joined.front().start, joined.back().end}};
    return joined;
}

bool QueryCache::is_cacheable(const TimeInterval& period, Timestamp now) const {
    // With a window of 600 seconds and now at 1000, a period ending at 400 qualifies and one
    // ending at 401 does not.
    return period.end <= now - limits_.recent_window;
}

QueryCache::Text QueryCache::lookup(const QueryCacheKey& key) {
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.find(key);
    if (entry == entries_.end()) return nullptr;
    // Marks the entry as the most recently used. The pointer returned keeps the text alive even if
    // the entry is evicted right after.
    entry->second.last_access = ++access_clock_;
    return entry->second.result;
}

std::uint64_t QueryCache::write_sequence() const {
    const std::lock_guard lock(mutex_);
    return write_sequence_;
}

bool QueryCache::insert(const QueryCacheKey& key, Text result, std::uint64_t snapshot) {
    const std::size_t size = entry_size(*result);
    // An entry too big on its own is refused up front, since the loop below would otherwise evict
    // everything else and then the entry itself.
    if (size > limits_.max_bytes) return false;

    const std::lock_guard lock(mutex_);
    // Checked under the same lock that guards the insertion, so no write can be recorded between
    // the two.
    if (overtaken(key.period, snapshot)) return false;
    // `emplace` would leave an existing entry in place while its size was added again, so the old
    // one goes first.
    if (const auto earlier = entries_.find(key); earlier != entries_.end()) remove(earlier);
    entries_.emplace(key, CachedQueryResult{std::move(result), ++access_clock_});
    total_bytes_ += size;
    // The new entry has the highest access number, so it is the last candidate for removal. Each
    // removal scans all entries.
    while (entries_.size() > limits_.max_entries || total_bytes_ > limits_.max_bytes) {
        remove(std::ranges::min_element(entries_, {},
                                        [](const auto& entry) { return entry.second.last_access; }));
    }
    return true;
}

void QueryCache::invalidate_ranges(std::vector<TimeInterval> ranges) {
    ranges = normalize_ranges(std::move(ranges), kMaxRangesPerWrite);
    // A write without ranges gets no number and takes no place in the history.
    if (ranges.empty()) return;
    const std::lock_guard lock(mutex_);
    record_write(std::move(ranges));
}

void QueryCache::invalidate_all() {
    invalidate_ranges({kAllTime});
}

void QueryCache::observe_failed_commits(std::uint64_t count) {
    const std::lock_guard lock(mutex_);
    if (count <= failed_commits_) return;
    failed_commits_ = count;
    record_write({kAllTime});
}

// The caller must hold the mutex. Eviction handles results already stored, and the history handles
// those still being computed.
void QueryCache::record_write(std::vector<TimeInterval> ranges) {
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        entry = overlaps_any(entry->first.period, ranges) ? remove(entry) : std::next(entry);
    }
    ++write_sequence_;
    history_.push_back(std::move(ranges));
    if (history_.size() > limits_.max_history) history_.pop_front();
}

// With the sequence at 5 and a snapshot of 3, the last two writes in the history are compared with
// the period. The caller must hold the mutex.
bool QueryCache::overtaken(const TimeInterval& period, std::uint64_t snapshot) const {
    const std::uint64_t writes_since = write_sequence_ - snapshot;
    if (writes_since > history_.size()) return true;  // some are forgotten, and may have touched it
    return std::any_of(history_.end() - static_cast<std::ptrdiff_t>(writes_since), history_.end(),
                       [&](const auto& ranges) { return overlaps_any(period, ranges); });
}

QueryCache::Entries::iterator QueryCache::remove(Entries::iterator entry) {
    // The size must be read before `erase` destroys the entry.
    total_bytes_ -= entry_size(*entry->second.result);
    return entries_.erase(entry);
}

}  // namespace hl::server
