/*
 * Turns a SyncReport into text: a one-line summary for the log and the multi-line block of
 * `status`. Both draw on the same counting helpers, so their figures agree for the same report.
 * Nothing here changes the report or keeps state between calls. Text fragments such as the edit
 * counts bring their own leading comma, so that callers can append them without testing for
 * emptiness.
 */
#include "hl-sync/report/report_text.h"

#include "hl-base/log.h"

namespace hl::sync {
namespace {

using Kind = PeerOutcome::Kind;

// The denominator is the length of the peer list, so skipped and failed peers count in it: one
// imported, one skipped and one failed give "from 1/3 peers (1 skipped, 1 failed)".
std::string describe_pull(const SyncReport& report) {
    return fmt::format("from {}/{} peers ({} skipped, {} failed)", report.peer_count(Kind::Imported),
                       report.peers.size(), report.peer_count(Kind::Skipped),
                       report.peer_count(Kind::Failed));
}

std::string describe_work(const SyncReport& report) {
    // Counted ahead of the mode checks because both the push text and the final text for
    // SyncMode::Both use the pushed figures.
    const std::int64_t pushed = events_new_in(report.pushed);
    const std::string pushed_edits = describe_edits(edits_in(report.pushed));
    const std::string pulled_edits = describe_edits(report.pulled_edits());
    if (report.mode == SyncMode::Push) {
        // The bucket figure is the length of the pushed list, so a bucket that brought no new
        // events is counted as well.
        return fmt::format("Pushed {} new events across {} bucket(s){}", pushed, report.pushed.size(),
                           pushed_edits);
    }
    if (report.mode == SyncMode::Pull) {
        return fmt::format("Pulled {} new events {}{}", report.pulled_events(), describe_pull(report),
                           pulled_edits);
    }
    return fmt::format("Synced {} events in {}{}; pushed {} events{}", report.pulled_events(),
                       describe_pull(report), pulled_edits, pushed, pushed_edits);
}

// An imported peer is described by its counts, any other by its detail text. A kind that is
// neither Imported nor Skipped reads as "failed".
std::string describe_outcome(const PeerReport& peer) {
    if (peer.outcome.kind == Kind::Imported) {
        return fmt::format("imported  +{} events{}", events_new_in(peer.buckets),
                           describe_edits(edits_in(peer.buckets)));
    }
    return fmt::format("{}  {}", peer.outcome.kind == Kind::Skipped ? "skipped" : "failed",
                       peer.outcome.detail);
}

// Returns a view of the caller's characters, or of a literal, so the named string must outlive the
// result.
std::string_view or_question_mark(std::string_view name) {
    return name.empty() ? "?" : name;
}

}  // namespace

std::string describe_edits(EditCounts edits) {
    // Both numbers appear as soon as either is set: 2 replaced and 0 removed give ", 2 replaced, 0
    // removed".
    if (!edits.any()) return {};
    return fmt::format(", {} replaced, {} removed", edits.replaced, edits.removed);
}

std::string format_pass_summary(const SyncReport& report) {
    std::string summary = log::format_escaped("{}", describe_work(report));
    // Warnings are joined on as they stand, outside format_escaped, so line feeds inside them
    // remain in the summary.
    for (const std::string& warning : report.warnings) summary += "; " + warning;
    return summary;
}

std::string render_last_pass(const SyncReport& report) {
    std::string text = fmt::format(
        "Last pass\n"
        "---------\n"
        "started:  {}\n"
        "finished: {}\n"
        "mode:     {}\n"
        "peers:    {} imported, {} skipped, {} failed\n"
        "events:   {} pulled, {} pushed ({} total)\n",
        format_timestamp_rfc3339(report.started), format_timestamp_rfc3339(report.finished),
        mode_name(report.mode), report.peer_count(Kind::Imported), report.peer_count(Kind::Skipped),
        report.peer_count(Kind::Failed), report.pulled_events(), events_new_in(report.pushed),
        report.total_events());
    // Only where there were edits, so that the block of a pass without any reads as it always has.
    const EditCounts pulled = report.pulled_edits();
    const EditCounts pushed = edits_in(report.pushed);
    if (pulled.any() || pushed.any()) {
        text += fmt::format("replaced: {} pulled, {} pushed\nremoved:  {} pulled, {} pushed\n",
                            pulled.replaced, pushed.replaced, pulled.removed, pushed.removed);
    }

    // This second "peers:" label opens the list, while the one above holds the totals. An empty
    // list is written as "[]" on the same line.
    text += report.peers.empty() ? "peers:    []\n" : "peers:\n";
    for (const PeerReport& peer : report.peers) {
        text += log::format_escaped("  {} / {}  {}\n", or_question_mark(peer.hostname),
                                    or_question_mark(peer.device_id), describe_outcome(peer));
    }

    if (!report.warnings.empty()) text += "warnings:\n";
    for (const std::string& warning : report.warnings) {
        text += log::format_escaped("  ! {}\n", log::Lines{warning});
    }

    if (!report.pushed.empty()) text += "pushed:\n";
    for (const BucketReport& bucket : report.pushed) {
        // The braces fill EditCounts by position: replaced first, then removed.
        text += log::format_escaped("  {}  +{} events{}", bucket.bucket_id, bucket.events_new,
                                    describe_edits({bucket.events_replaced, bucket.events_removed}));
        if (bucket.resumed_at) text += "  resumed " + format_timestamp_rfc3339(*bucket.resumed_at);
        // The line feed comes last because the resume time, when there is one, still belongs to
        // the bucket's line.
        text += '\n';
    }
    return text;
}

}  // namespace hl::sync
