// What a pass did.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/time.h"
#include "hl-sync/report/sync_mode.h"

namespace hl::sync {

struct BucketReport {
    std::string bucket_id;                // in the destination
    std::int64_t events_new = 0;          // written where they replace nothing
    std::optional<Timestamp> resumed_at;  // none when the bucket was copied from its beginning
    // Of the destination's events: those in whose place the source's form of their instant was written, and
    // those deleted without one. Reports written before these were counted hold none.
    std::int64_t events_replaced = 0;
    std::int64_t events_removed = 0;

    bool operator==(const BucketReport&) const = default;
};

struct PeerOutcome {
    enum class Kind { Imported, Skipped, Failed };

    [[nodiscard]] static PeerOutcome skipped(std::string reason) {
        return {Kind::Skipped, std::move(reason)};
    }
    [[nodiscard]] static PeerOutcome failed(std::string error) { return {Kind::Failed, std::move(error)}; }

    Kind kind = Kind::Imported;
    std::string detail;  // the reason for skipping, or the error

    bool operator==(const PeerOutcome&) const = default;
};

// One database of another device.
struct PeerReport {
    std::string device_id;
    std::string hostname;
    std::filesystem::path path;
    PeerOutcome outcome;
    std::vector<BucketReport> buckets;

    bool operator==(const PeerReport&) const = default;
};

// What the buckets' events that were there before became: replaced, or removed.
struct EditCounts {
    std::int64_t replaced = 0;
    std::int64_t removed = 0;

    [[nodiscard]] bool any() const { return replaced != 0 || removed != 0; }
};

// One pass, or several that were merged.
struct SyncReport {
    // Of a pass that begins now.
    [[nodiscard]] static SyncReport begin(SyncMode mode);
    void finish() { finished = Timestamp::now(); }

    // Only this one also logs them.
    void add_warnings(std::vector<std::string> texts);
    void add_pull_failure(std::string_view host, std::string_view error);
    void add_push_failure(std::string_view error);

    void merge(SyncReport other);

    [[nodiscard]] std::size_t peer_count(PeerOutcome::Kind kind) const;
    // Of all peers, whatever became of them.
    [[nodiscard]] std::int64_t pulled_events() const;
    [[nodiscard]] std::int64_t total_events() const;
    [[nodiscard]] EditCounts pulled_edits() const;

    Timestamp started;
    Timestamp finished;
    SyncMode mode = SyncMode::Both;
    std::vector<PeerReport> peers;
    std::vector<BucketReport> pushed;
    // The program's own texts, shown as `log::Lines`: what they quote from the sync folder or a peer was
    // escaped as they were written. One may hold a line break, as an entry line with its reason does.
    std::vector<std::string> warnings;

    bool operator==(const SyncReport&) const = default;
};

[[nodiscard]] std::int64_t events_new_in(std::span<const BucketReport> buckets);
[[nodiscard]] EditCounts edits_in(std::span<const BucketReport> buckets);

}  // namespace hl::sync
