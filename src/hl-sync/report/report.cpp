/*
 * Collects what a sync pass did and derives its totals. `begin` stamps the times, the `add_`
 * methods gather warnings, and `merge` folds another report into this one. The sums are worked out
 * from the peer and bucket lists at every call, so there is no stored total to keep in step with
 * them.
 */
#include "hl-sync/report/report.h"

#include <algorithm>
#include <iterator>

#include "hl-base/log.h"

namespace hl::sync {
namespace {

constexpr log::Target kLog{"hl_sync::report"};

// The counts may come from a file that anybody could have edited.
std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
    // Signed overflow is undefined in C++, while unsigned arithmetic wraps: the largest value plus
    // 1 becomes the smallest, instead of undefined behaviour.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

}  // namespace

SyncReport SyncReport::begin(SyncMode mode) {
    SyncReport report;
    // Both times start out equal, so a report on which `finish` was not called spans no time
    // rather than ending before it began.
    report.started = report.finished = Timestamp::now();
    report.mode = mode;
    return report;
}

void SyncReport::add_warnings(std::vector<std::string> texts) {
    for (std::string& text : texts) {
        // Logging comes first, since the move below leaves `text` without its content.
        kLog.warn("{}", log::Lines{text});
        warnings.push_back(std::move(text));
    }
}

// Host and error are escaped here because the finished warning is later shown as the program's own
// text.
void SyncReport::add_pull_failure(std::string_view host, std::string_view error) {
    warnings.push_back(log::format_escaped("pull from {} failed: {}", host, error));
}

void SyncReport::add_push_failure(std::string_view error) {
    warnings.push_back(log::format_escaped("push failed: {}", error));
}

void SyncReport::merge(SyncReport other) {
    started = std::min(started, other.started);
    finished = std::max(finished, other.finished);
    // Two different modes add up to `Both`: a pull merged with a push covers both directions, and
    // `Both` merged with either stays `Both`.
    if (mode != other.mode) mode = SyncMode::Both;
    std::ranges::move(other.peers, std::back_inserter(peers));
    std::ranges::move(other.pushed, std::back_inserter(pushed));
    std::ranges::move(other.warnings, std::back_inserter(warnings));
}

std::size_t SyncReport::peer_count(PeerOutcome::Kind kind) const {
    return static_cast<std::size_t>(
        std::ranges::count(peers, kind, [](const PeerReport& peer) { return peer.outcome.kind; }));
}

std::int64_t SyncReport::pulled_events() const {
    std::int64_t sum = 0;
    // Skipped and failed peers are summed as well, since a peer may fail after some of its buckets
    // were written.
    for (const PeerReport& peer : peers) sum = wrapping_add(sum, events_new_in(peer.buckets));
    return sum;
}

std::int64_t SyncReport::total_events() const {
    return wrapping_add(pulled_events(), events_new_in(pushed));
}

EditCounts SyncReport::pulled_edits() const {
    EditCounts sum;
    for (const PeerReport& peer : peers) {
        const EditCounts edits = edits_in(peer.buckets);
        sum = {wrapping_add(sum.replaced, edits.replaced), wrapping_add(sum.removed, edits.removed)};
    }
    return sum;
}

EditCounts edits_in(std::span<const BucketReport> buckets) {
    EditCounts sum;
    for (const BucketReport& bucket : buckets) {
        sum = {wrapping_add(sum.replaced, bucket.events_replaced),
               wrapping_add(sum.removed, bucket.events_removed)};
    }
    return sum;
}

std::int64_t events_new_in(std::span<const BucketReport> buckets) {
    std::int64_t sum = 0;
    for (const BucketReport& bucket : buckets) sum = wrapping_add(sum, bucket.events_new);
    return sum;
}

}  // namespace hl::sync
