/*
 * Tests the report's summaries, its stored JSON form and the file that keeps the latest one. Most
 * cases start from `sample`, adjust a few fields and compare against exact text, so a change of
 * wording or layout shows up here. The parser's cases fix its error messages as well as what it
 * accepts.
 */
#include "hl-sync/report/report.h"

#include "hl-platform/file_system.h"
#include "hl-sync/report/report_file.h"
#include "hl-sync/report/report_json.h"
#include "hl-sync/report/report_text.h"
#include "support/log_capture.h"
#include "support/program.h"
#include "support/results.h"

namespace hl::sync {
namespace {

using test::at;
using test::error_of;
using test::must;
using testing::HasSubstr;
using testing::StartsWith;

// One peer of each outcome, so every count of peers is 1 of 3. The pulled total is 5 + 2 = 7,
// where the 2 come from the failed peer, and the pushed total is 7 + 0 = 7. The skipped peer has
// no names, which shows how blanks are rendered.
SyncReport sample() {
    return {.started = at("2025-03-07T14:05:09Z"),
            .finished = at("2025-03-07T14:05:09.25Z"),
            .mode = SyncMode::Both,
            .peers = {{"d1", "laptop", "a.db", {}, {{"w-synced-from-laptop", 5, {}}}},
                      {"", "", "b.db", PeerOutcome::skipped("too old"), {}},
                      {"d3", "pc", "c.db", PeerOutcome::failed("broken"), {{"x", 2, {}}}}},
            .pushed = {{"w", 7, at("2025-03-07T14:00:00Z")}, {"afk", 0, {}}},
            .warnings = {"one", "two"}};
}

// The same data is summed up three ways: `Both` names the two directions, `Pull` and `Push` their
// own one. Warnings are appended when there are any, so they are cleared for the shorter forms.
TEST(SyncReport, IsSummarizedByItsMode) {
    SyncReport report = sample();
    EXPECT_EQ(format_pass_summary(report),
              "Synced 7 events in from 1/3 peers (1 skipped, 1 failed); pushed 7 events; one; two");
    report.warnings.clear();
    report.mode = SyncMode::Pull;
    EXPECT_EQ(format_pass_summary(report), "Pulled 7 new events from 1/3 peers (1 skipped, 1 failed)");
    report.mode = SyncMode::Push;
    EXPECT_EQ(format_pass_summary(report), "Pushed 7 new events across 2 bucket(s)");
}

TEST(SyncReport, RendersTheLastPassBlock) {
    EXPECT_EQ(render_last_pass(sample()), R"(Last pass
---------
started:  2025-03-07T14:05:09+00:00
finished: 2025-03-07T14:05:09.250+00:00
mode:     both
peers:    1 imported, 1 skipped, 1 failed
events:   7 pulled, 7 pushed (14 total)
peers:
  laptop / d1  imported  +5 events
  ? / ?  skipped  too old
  pc / d3  failed  broken
warnings:
  ! one
  ! two
pushed:
  w  +7 events  resumed 2025-03-07T14:00:00+00:00
  afk  +0 events
)");
    // A report without content keeps the line for its peers, shown as an empty list, and has no
    // sections for warnings or pushed buckets.
    EXPECT_THAT(render_last_pass({}), testing::EndsWith("(0 total)\npeers:    []\n"));
}

// An edit replaces what the destination held and a deletion removes it, neither of which is new.
TEST(SyncReport, CountsWhatWasReplacedAndRemovedBesideWhatIsNew) {
    // Edits are put on an imported peer, a failed peer and a pushed bucket. The failed peer's 3
    // removals must appear in the pulled total, just as its new events do.
    SyncReport report = sample();
    report.peers[0].buckets[0].events_replaced = 2;
    report.peers[2].buckets[0].events_removed = 3;
    report.pushed[0].events_removed = 1;
    // Once either count is not zero both are named, hence "0 replaced" beside the pushed removal.
    // The total of new events stays at 14.
    EXPECT_EQ(
        format_pass_summary(report),
        "Synced 7 events in from 1/3 peers (1 skipped, 1 failed), 2 replaced, 3 removed; pushed 7 events, 0 "
        "replaced, 1 removed; one; two");
    report.mode = SyncMode::Push;
    report.warnings.clear();
    EXPECT_EQ(format_pass_summary(report), "Pushed 7 new events across 2 bucket(s), 0 replaced, 1 removed");

    // The block shows both directions even though the mode is now `Push`. A bucket without edits,
    // such as "afk", keeps its short line.
    const std::string block = render_last_pass(report);
    EXPECT_THAT(block, HasSubstr("events:   7 pulled, 7 pushed (14 total)\n"
                                 "replaced: 2 pulled, 0 pushed\n"
                                 "removed:  3 pulled, 1 pushed\n"
                                 "peers:\n"
                                 "  laptop / d1  imported  +5 events, 2 replaced, 0 removed\n"));
    EXPECT_THAT(block, HasSubstr("  w  +7 events, 0 replaced, 1 removed  resumed 2025-03-07T14:00:00+00:00\n"
                                 "  afk  +0 events\n"));

    // The sample leaves the edit counts at 0, so this round trip is the one that proves they are
    // stored and read.
    EXPECT_EQ(must(parse_sync_report(must(serialize_sync_report(report)))), report);
    // As a report written before these were counted holds them.
    const SyncReport older = must(parse_sync_report(
        R"({"started": "2025-01-01T00:00:00Z", "finished": "2025-01-01T00:00:00Z", "mode": "push", "peers": [],
            "pushed": [{"bucket_id": "w", "events_new": 4, "resumed_at": null}]})"));
    EXPECT_EQ(older.pushed, (std::vector<BucketReport>{{"w", 4, {}}}));
}

// The first merge joins two pulls and must leave the mode alone. The second joins a pull with
// `Both`, which gives `Both`.
TEST(SyncReport, MergingSpansBothPassesAndKeepsTheirOrder) {
    // Starts a tenth of a second after the sample, so the merged start has to be the sample's
    // earlier one. The finish is left at its default, so the sample's later one must win.
    SyncReport report{.started = at("2025-03-07T14:05:09.1Z"), .mode = SyncMode::Pull, .warnings = {"zero"}};
    report.merge({.started = report.started, .mode = SyncMode::Pull});
    EXPECT_EQ(report.mode, SyncMode::Pull);

    report.merge(sample());
    SyncReport expected = sample();
    // Warnings already there stay in front of the merged ones. Peers and pushed buckets equal the
    // sample's, as the first two reports had none.
    expected.warnings = {"zero", "one", "two"};
    EXPECT_EQ(report, expected);
}

TEST(ReportJson, WritesAnIndentedDocumentThatReadsBack) {
    EXPECT_EQ(must(parse_sync_report(must(serialize_sync_report(sample())))), sample());

    SyncReport report = sample();
    // Cut down to the skipped peer and the bucket without a resume time, so the expected text
    // shows a tagged outcome with its detail, empty lists and a null.
    report.peers = {report.peers[1]};
    report.pushed = {report.pushed[1]};
    report.warnings.clear();
    EXPECT_EQ(must(serialize_sync_report(report)), R"({
  "started": "2025-03-07T14:05:09Z",
  "finished": "2025-03-07T14:05:09.250Z",
  "mode": "both",
  "peers": [
    {
      "device_id": "",
      "hostname": "",
      "path": "b.db",
      "outcome": {
        "kind": "skipped",
        "reason": "too old"
      },
      "buckets": []
    }
  ],
  "pushed": [
    {
      "bucket_id": "afk",
      "events_new": 0,
      "resumed_at": null,
      "events_replaced": 0,
      "events_removed": 0
    }
  ],
  "warnings": []
})");
}

// Wraps an outcome in a report made of arrays, in which members go by position. It also covers a
// time with a space and an offset, a mode written as an object with a null, and a report that ends
// before its warnings, which have a default. The doubled braces are literal ones for
// `fmt::format`.
Result<SyncReport, json::Error> parse_with_outcome(std::string_view outcome) {
    return parse_sync_report(fmt::format(
        R"(["2025-01-01T00:00:00Z", "2025-01-01 02:00:00+02:00", {{"pull": null}}, [["d", "h", "p", {}, []]], []])",
        outcome));
}

// Covers a tag that stands last, members that the kind does not use and may hold any type, and the
// array form with and without a detail.
TEST(ReportJson, ReadsAnOutcomeInAnyOrderAndAsAnArray) {
    const std::pair<const char*, PeerOutcome> cases[] = {
        {R"({"kind": "imported", "reason": 5})", {}},
        {R"({"reason": "why", "error": 1, "kind": "skipped"})", PeerOutcome::skipped("why")},
        {R"(["failed", "how"])", PeerOutcome::failed("how")},
        {R"(["imported"])", {}},
    };
    for (const auto& [text, outcome] : cases) {
        EXPECT_EQ(must(parse_with_outcome(text)).peers.at(0).outcome, outcome) << text;
    }
}

// The reader has to name the first thing wrong. Tags and member names are case-sensitive, so
// "Skipped" is unknown and "Reason" is passed over, which leaves `reason` missing. A repeated
// detail is refused even when both texts are the same.
TEST(ReportJson, SaysWhatIsWrongWithAnOutcome) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("imported")", R"(invalid type: string "imported", expected internally tagged enum PeerOutcome)"},
        {"{}", "missing field `kind`"},
        {"[]", "missing field `kind`"},
        {R"({"kind": "failed", "kind": "failed"})", "duplicate field `kind`"},
        {R"({"kind": 1})", "invalid type: integer `1`, expected variant identifier"},
        {R"({"kind": "Skipped"})",
         "unknown variant `Skipped`, expected one of `imported`, `skipped`, `failed`"},
        {R"({"kind": "skipped", "Reason": ""})", "missing field `reason`"},
        {R"({"kind": "failed", "error": "", "error": ""})", "duplicate field `error`"},
        {R"({"kind": "failed", "error": 5})", "invalid type: integer `5`, expected a string"},
        {R"(["imported", 1])", "invalid length 1, expected 0 elements in sequence"},
        {R"(["failed"])", "invalid length 0, expected struct variant PeerOutcome::Failed with 1 element"},
        {R"(["skipped", "a", "b"])", "invalid length 2, expected 1 element in sequence"},
    };
    for (const auto& [text, message] : cases) {
        // The outcome's own messages carry no position, so this also checks that the reader adds
        // one. The column is left open because it depends on the text around the outcome.
        EXPECT_THAT(error_of(parse_with_outcome(text)).text(),
                    StartsWith(std::string(message) + " at line 1 column"));
    }
}

// A missing member is noticed at the end of its object: `{"mode": "push"}` is 16 characters long,
// hence column 16. A bucket given as `["a", 1]` ends before `resumed_at`, and the message counts
// the 2 elements it had.
TEST(ReportJson, SaysWhatIsWrongWithAReport) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"({"mode": "push"})", "missing field `started` at line 1 column 16"},
        {R"({"mode": "Push"})", "unknown variant `Push`, expected one of `push`, `pull`, `both`"},
        {R"({"warnings": null})", "invalid type: null, expected a sequence"},
        {R"({"peers": [{"path": 1}]})", "invalid type: integer `1`, expected path string"},
        {R"({"pushed": [["a", 1]]})", "invalid length 2, expected struct BucketReport with 5 elements"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_THAT(error_of(parse_sync_report(text)).text(), StartsWith(message));
}

TEST(ReportFile, KeepsTheLastReportThatCouldBeWritten) {
    const test::TempDir folder;
    // The folder "new" does not exist yet, so the first load must find nothing and the first write
    // must create it.
    const test::ScopedEnvironment environment(
        {{"HL_SYNC_LAST_REPORT", platform::path_bytes(folder / "new" / "last.json")}});
    EXPECT_EQ(must(load_last_report()), std::nullopt);
    persist_last_report(sample());

    // Capturing starts after the successful write, so the one message counted below belongs to the
    // failing one.
    const test::LogCapture log;
    SyncReport unwritable = sample();
    // These bytes are the encoded form of a lone surrogate, which valid UTF-8 does not allow, so
    // serializing fails while the path itself can still be built.
    unwritable.peers[0].path = platform::path_from_utf8("\xED\xA0\x80.db");
    persist_last_report(unwritable);
    EXPECT_EQ(log.count("Failed to persist last sync report: path contains invalid UTF-8 characters"), 1U);
    // The failed write must leave the earlier report in place and readable.
    EXPECT_EQ(must(load_last_report()), sample());
    // One file is left: the first write renamed its temporary file, and the second failed before
    // it made one.
    EXPECT_EQ(must(platform::list_folder(folder / "new")).size(), 1U);
}

}  // namespace
}  // namespace hl::sync
