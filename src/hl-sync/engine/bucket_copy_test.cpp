/*
 * Checks sync_bucket by copying bucket "b" from one Store into another and comparing what the
 * destination then holds. The fixture owns both stores; a test fills them with hold or write, runs
 * copy, and in many cases hands the expected events to expect_settles_at, which copies twice so
 * that the result must also be stable. What steers a pass lies on the destination: writes_left
 * limits the writes it accepts, while its privacy rules and rules_unknown affect how events are
 * stored and matched. A case that changes these must not leave them changed for the next. Two
 * derived fixtures stop copies after one write or damage a database file.
 */
#include "hl-sync/engine/bucket_copy.h"

#include <functional>
#include <random>

#include "hl-datastore/read_only.h"
#include "hl-platform/file_system.h"
#include "hl-sync/engine/copy_store_test.h"
#include "support/log_capture.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace hl::sync {
namespace {

using datastore::DatastoreHandle;
using std::chrono::seconds;
using test::error_of;
using test::must;
using testing::Contains;
using testing::HasSubstr;

// In seconds, 604,800: the stretch before the resume point that a pass compares with the source
// again. The tests place events on both sides of its start, so their expected results depend on
// this length.
constexpr int kWeek = 7 * 86'400;
// An int, since the tests mix it with the int indexes and seconds that they hand to span.
constexpr int kPage = kPageSize;

// The parameter goes to the source alone, so each test runs against both kinds of source while the
// destination stays of one kind. gtest builds a new fixture for each test and parameter, so
// events, rules and limits carry over between the cases of one test but not between tests.
class BucketCopy : public testing::TestWithParam<bool> {
protected:
    BucketCopy() { destination.hold({}); }

    // Hands back the Result unopened, so that a caller can examine a failure as well as a report.
    Result<BucketReport> copy(std::optional<Timestamp> start = {}) {
        return sync_bucket({source, "b"}, {destination, "b"}, start);
    }

    // A further pass must change nothing.
    void expect_settles_at(const Events& expected, std::optional<Timestamp> start = {}) {
        // This pass may write, replace and remove; the one after it is the check that nothing was
        // left over.
        must(copy(start));
        EXPECT_EQ(described(destination.events()), described(expected));
        // events_new does not count what was replaced or removed, so zero does not prove that the
        // second pass was idle. The comparison after it covers those.
        EXPECT_EQ(must(copy(start)).events_new, 0);
        EXPECT_EQ(described(destination.events()), described(expected));
    }

    // A pass that tries to write fails, since the store refuses it.
    void expect_writes_nothing() {
        const Events before = destination.events();
        // With no write left, a pass that succeeds has sent none. Comparing the events alone would
        // miss one that was rewritten in the same form.
        destination.writes_left = 0;
        const Result<BucketReport> copied = copy();
        // Restored before the assertion, which leaves this helper when it fails and would
        // otherwise leave the destination refusing writes.
        destination.writes_left = 1'000'000;
        ASSERT_TRUE(copied) << copied.error();
        EXPECT_EQ(copied->events_new, 0);
        EXPECT_EQ(described(destination.events()), described(before));
    }

    // DamagedSource keeps its database file in here. As a member of the base it is ready before
    // that fixture's own fields are initialised.
    test::TempDir folder;
    Store source{spawn_datastore_worker(datastore::DatastoreOpenMode::Memory), GetParam()};
    Store destination{spawn_datastore_worker(datastore::DatastoreOpenMode::Memory), false};
};

TEST_P(BucketCopy, ResumesAtTheEndOfTheNewestEventAndSaysSo) {
    const test::LogCapture log;
    source.hold({span(0, 10, "a"), span(10, 20, "b")});
    EXPECT_EQ(must(copy()), (BucketReport{"b", 2, {}}));
    source.hold({span(0, 10, "a"), span(10, 20, "b"), span(30, 40, "c")});
    // The resume point is 20, the end of b, although the start given is 35. The event c begins at
    // 30, before that start, and is still copied whole because it lasts until 40.
    EXPECT_EQ(must(copy(second(35))), (BucketReport{"b", 1, second(20)}));
    EXPECT_EQ(destination.heartbeats, 2);
    // Filled in before the week that the reconcile reads.
    const Event late = span(-kWeek - 5, -kWeek, "late");
    source.hold({late, span(0, 10, "a"), span(10, 20, "b"), span(30, 40, "c")});
    // The resume point is now 40, so the week before it begins at 40 - kWeek. The late event ends
    // at -kWeek, 40 seconds too early, so the pass leaves it out and warns of 4 events against 3.
    EXPECT_EQ(must(copy()).events_new, 0);
    // Of those that reach the resume point, only the one that the destination holds is a duplicate.
    source.hold(
        {late, span(0, 10, "a"), span(10, 20, "b"), span(25, 50, "d"), span(30, 40, "c"), span(30, 45, "e")});
    // The events d, c and e all reach 40, the end of c. The destination holds c, which leaves d
    // and e as the two new ones, although d begins before c.
    EXPECT_EQ(must(copy()).events_new, 2);

    std::string story;
    for (const std::string& line : log.lines()) {
        // The marker is 16 characters long and has to begin at column 4, so the message starts at
        // 4 + 16 = 20. Lines of other modules do not match and are left out.
        if (line.find(" hl_sync::sync: ") == 4) story += line.substr(20) + "\n";
    }
    // second(0) is 22:13:20, so second(20) prints as 22:13:40 and second(40) as 22:14:00.
    // Comparing one joined string fixes the order of the messages as well as their text.
    EXPECT_EQ(story, R"( ⟳  Syncing bucket 'b'
   + Starting from beginning
  = Synced 2 new events
 ⟳  Syncing bucket 'b'
   + Resuming at 2023-11-14T22:13:40Z
  = Synced 1 new events
 ⟳  Syncing bucket 'b'
   + Resuming at 2023-11-14T22:14:00Z
  - Skipped 1 boundary duplicate(s)
  ✓ Already up to date!
  ! Source bucket 'b' has 4 events but destination 'b' has 3 after a resume-from-newest pull. Older history in the source was not imported. Delete the destination bucket and re-pull to recover.
 ⟳  Syncing bucket 'b'
   + Resuming at 2023-11-14T22:14:00Z
   ~ Reconciled edited event at 2023-11-14T22:13:50Z
  - Skipped 1 boundary duplicate(s)
  = Synced 2 new events
)");
}

TEST_P(BucketCopy, TakesWholeWhatReachesPastTheStartOfAnEmptyDestination) {
    // With the rest of its instant, which the destination then holds; and what begins later, whatever its
    // length.
    source.hold(
        {span(0, 5), span(2, 10, "b"), span(5, 10, "b"), span(5, 15, "a"), span(12, 3, "c"), span(20, 30)});
    // The start is 10. The event (2, 10) merely touches it and stays out, while (5, 15) passes it
    // and brings along (5, 10), which has the same timestamp. The event (12, 3) ends before the
    // start but begins after it, so it is taken.
    EXPECT_EQ(must(copy(second(10))).resumed_at, second(10));
    // The start is passed again because the events left out lie within the week before the resume
    // point at 30, where a pass without it could take them for filled in.
    expect_settles_at({span(5, 10, "b"), span(5, 15, "a"), span(12, 3, "c"), span(20, 30)}, second(10));
}

TEST_P(BucketCopy, NeverCutsAnEvent) {
    constexpr int kDay = 86'400;
    // Where something stays behind, b ends at day 8 plus 60 seconds, so its week begins at day 1
    // plus 60 seconds, long after a and c ended. In the last case the window begins at day 2 plus
    // 60 seconds: the event that ends at day 2 lies just outside until it grows to day 11, and c,
    // which has the same start, must neither double nor vanish.
    const struct {
        const char* what;
        std::vector<Events> sources;  // one after the other, each copied
        Events expected;
    } cases[] = {
        {"one that began behind grows",
         {{span(0, 1, "p"), span(10, 15, "q")},
          {span(0, 1, "p"), span(3, 23), span(10, 15, "q")},
          {span(0, 1, "p"), span(3, 43), span(10, 15, "q")},
          {span(0, 1, "p"), span(3, 63), span(10, 15, "q")}},
         {span(0, 1, "p"), span(3, 63), span(10, 15, "q")}},
        {"those that began behind end where the newest does and later",
         {{span(50, 60, "b")}, {span(0, 100, "a"), span(50, 60, "b"), span(60, 110, "c")}},
         {span(0, 100, "a"), span(50, 60, "b"), span(60, 110, "c")}},
        {"one that began behind reaches past another new one",
         {{span(50, 60, "b")},
          {span(0, 100, "a"), span(50, 60, "b"), span(60, 110, "c"), span(70, 120, "d")}},
         {span(0, 100, "a"), span(50, 60, "b"), span(60, 110, "c"), span(70, 120, "d")}},
        {"what began behind in the week and ends there is filled in",
         {{span(50, 60, "b")}, {span(0, 60, "a"), span(40, 55, "c"), span(50, 60, "b")}},
         {span(0, 60, "a"), span(40, 55, "c"), span(50, 60, "b")}},
        {"what began and ended before the window stays behind",
         {{span(8 * kDay, 8 * kDay + 60, "b")},
          {span(0, 60, "a"), span(40, 55, "c"), span(8 * kDay, 8 * kDay + 60, "b")}},
         {span(8 * kDay, 8 * kDay + 60, "b")}},
        {"one that began before the window and both hold grows",
         {{span(0, 10 * kDay), span(9 * kDay, 9 * kDay + 60, "b")},
          {span(0, 11 * kDay), span(9 * kDay, 9 * kDay + 60, "b")}},
         {span(0, 11 * kDay), span(9 * kDay, 9 * kDay + 60, "b")}},
        {"one that ended before the window grows into it",
         {{span(0, 2 * kDay), span(0, 2 * kDay, "c"), span(9 * kDay, 9 * kDay + 60, "b")},
          {span(0, 11 * kDay), span(0, 2 * kDay, "c"), span(9 * kDay, 9 * kDay + 60, "b")}},
         {span(0, 11 * kDay), span(0, 2 * kDay, "c"), span(9 * kDay, 9 * kDay + 60, "b")}},
    };
    for (const auto& [what, sources, expected] : cases) {
        SCOPED_TRACE(what);
        // Emptied for each case, so that its first copy starts from nothing and the later ones
        // resume from what the earlier ones left.
        destination.hold({});
        for (const Events& held : sources) {
            source.hold(held);
            must(copy());
        }
        expect_settles_at(expected);
    }
}

TEST_P(BucketCopy, FollowsWhatHappensAroundTheResumePoint) {
    constexpr int kDay = 86'400;
    // The resume point is this event's end, at day 6 plus 60 seconds, and not its start. The week
    // before it begins at day -1 plus 60 seconds, so the events that begin on days 1 to 3 lie
    // within it, while their ends, on days -7 to -5, lie before it.
    const Event newest_of_negative_length = span(10 * kDay + 60, 6 * kDay + 60, "n");
    // An event that the source no longer has is kept where the source has nothing left at its
    // timestamp, as (0, 5) is in "one is deleted". Beside an event that remains there it is
    // removed, as the neighbour is in the last case. Where the newest ends at kWeek, the window
    // begins at exactly 0.
    const struct {
        const char* what;
        Events held;
        Events offered;
        std::optional<Events> expected;  // when it is not what is offered
    } cases[] = {
        {"the newest grows", {span(0, 10)}, {span(0, 25), span(25, 30, "y")}},
        {"an instant grows", {span(0, 5), span(5, 5)}, {span(0, 5), span(5, 9)}},
        {"its like follows it", {span(0, 10)}, {span(0, 10), span(10, 20)}},
        {"a shorter one has its start", {span(0, 5, "y"), span(0, 10)}, {span(0, 5, "y"), span(0, 30)}},
        {"a later one lies inside it", {span(0, 50), span(10, 20, "y")}, {span(0, 80), span(10, 20, "y")}},
        {"two equals grow", {span(0, 50), span(10, 20)}, {span(0, 60), span(10, 70)}},
        {"the older of two with one end grows", {span(0, 20), span(10, 20)}, {span(0, 30), span(10, 20)}},
        {"it shrinks", {span(0, 50), span(10, 20, "y")}, {span(0, 40), span(10, 20, "y")}},
        {"new ones begin inside it and at its end",
         {span(10, 20)},
         {span(10, 20), span(15, 30, "y"), span(20, 25, "z")}},
        {"one of two with a span is edited",
         {span(0, 5), span(0, 5, "y"), span(9, 10)},
         {span(0, 5, "z"), span(0, 5), span(9, 10)}},
        {"one is edited while it grows",
         {span(0, 50), span(10, 20, "y")},
         {span(0, 80, "z"), span(10, 20, "y")}},
        {"one is edited at the window's start",
         {span(0, 5), span(10, kWeek)},
         {span(0, 5, "y"), span(10, kWeek)}},
        {"one is edited that straddles the window's start",
         {span(-5, 5), span(10, kWeek)},
         {span(-5, 5, "y"), span(10, kWeek)}},
        {"one is deleted", {span(0, 5), span(9, 10)}, {span(9, 10)}, Events{span(0, 5), span(9, 10)}},
        {"one of negative length begins after it and ends before it",
         {span(10, 20)},
         {span(10, 20), span(15, 5, "y")}},
        {"those of negative length that the source deleted end before the window that they begin in",
         {span(0, 10 * kDay, "long"), span(kDay, -7 * kDay, 1), span(2 * kDay, -6 * kDay, 2),
          span(3 * kDay, -5 * kDay, 3), newest_of_negative_length},
         {span(0, 10 * kDay, "long"), newest_of_negative_length},
         Events{span(0, 10 * kDay, "long"), span(kDay, -7 * kDay, 1), span(2 * kDay, -6 * kDay, 2),
                span(3 * kDay, -5 * kDay, 3), newest_of_negative_length}},
        // They begin in the week before the resume point, and end before it.
        {"one of negative length that is longer than the window is edited",
         {span(9 * kDay, 0, "long"), span(10 * kDay, 10 * kDay + 60)},
         {span(9 * kDay, 0, "edited"), span(10 * kDay, 10 * kDay + 60)}},
        {"the neighbour of one of negative length that is longer than the window is deleted",
         {span(9 * kDay, 0, "long"), span(9 * kDay, kDay, "neighbour"), span(10 * kDay, 10 * kDay + 60)},
         {span(9 * kDay, 0, "long"), span(10 * kDay, 10 * kDay + 60)}},
    };
    for (const auto& [what, held, offered, expected] : cases) {
        SCOPED_TRACE(what);
        destination.hold(held);
        source.hold(offered);
        expect_settles_at(expected.value_or(offered));
    }
}

// The source still has a at timestamp 0, so the copy deletes b there too. The destination's count
// falls from 3 to 2 by the copy's own doing, which must not raise the error that
// FailsWhenTheDestinationShrinks expects.
TEST_P(BucketCopy, DeletesBesideATwinWithoutCallingItAShrink) {
    const test::LogCapture log;
    source.hold({span(0, 5, "a"), span(0, 7, "b"), span(9, 10, "c")});
    must(copy());
    const Events copied = source.events();
    // Events a and b begin together, so the search goes by data to find the row whose id is to be
    // removed.
    source.remove(*std::ranges::find(copied, span(0, 7, "b").data, &Event::data)->id);
    EXPECT_EQ(must(copy()), (BucketReport{.bucket_id = "b", .resumed_at = second(10), .events_removed = 1}));
    EXPECT_EQ(described(destination.events()), described({span(0, 5, "a"), span(9, 10, "c")}));
    EXPECT_THAT(log.lines(), Contains(HasSubstr("  = Synced 0 new events, 0 replaced, 1 removed")));

    // Stopped between its inserts and its deletes, the reconcile is completed by the next pass.
    source.hold({span(0, 5, "y"), span(9, 10, "c")});
    // The one write goes to the insert of y, and the delete of a is refused, so both are held for
    // the time being. In the reverse order a stop at this point would lose the event.
    destination.writes_left = 1;
    EXPECT_EQ(error_of(copy()), "stopped");
    destination.writes_left = 1'000'000;
    // The insert of y came with the stopped pass, so this one has just a to delete and reports
    // nothing new.
    EXPECT_EQ(must(copy()).events_new, 0);
    expect_settles_at({span(0, 5, "y"), span(9, 10, "c")});
}

// Neither what an edit replaces nor what a deletion removes is new, and each is counted as what it is.
TEST_P(BucketCopy, CountsWhatItWroteReplacedAndRemoved) {
    const test::LogCapture log;
    source.hold({span(0, 5, "a"), span(10, 15, "b"), span(10, 15, "c"), span(30, 40, "d")});
    must(copy());
    // An edit, the deletion of one of two events at one instant, and one filled in before the newest.
    source.hold({span(0, 5, "edited"), span(10, 15, "b"), span(20, 25, "filled in"), span(30, 40, "d")});
    // The edit at 0 counts as replaced, c as removed because b remains beside it at 10, and (20,
    // 25) as new although it begins before the newest. The resume point is 40, the end of d.
    EXPECT_EQ(must(copy()), (BucketReport{.bucket_id = "b",
                                          .events_new = 1,
                                          .resumed_at = second(40),
                                          .events_replaced = 1,
                                          .events_removed = 1}));
    EXPECT_EQ(described(destination.events()), described(source.events()));
    EXPECT_THAT(log.lines(), Contains(HasSubstr("  = Synced 1 new events, 1 replaced, 1 removed")));
    EXPECT_EQ(must(copy()), (BucketReport{"b", 0, second(40)}));
    EXPECT_THAT(log.lines().back(), HasSubstr("  ✓ Already up to date!"));
}

// The raw string needs a delimiter of its own, since the replacement contains a closing
// parenthesis followed by a quote, which would end a plain R"( string.
constexpr auto kRedactBanks =
    R"json([{"enabled": true, "field": "what", "pattern": "(?i)bank", "action": "redact",
                                        "replacement": "(hidden)"}])json";

TEST_P(BucketCopy, WritesEachNewEventOfItsOwnWhereTheDestinationsRulesMakeItLikeTheNewest) {
    destination.set_privacy_rules(kRedactBanks);
    const struct {
        const char* what;
        Event added;
    } cases[] = {
        {"at its end", span(600, 1200, "Bank B")},
        {"inside it", span(300, 500, "Bank B")},
        {"reaching past it", span(300, 900, "Bank B")},
    };
    for (const auto& [what, added] : cases) {
        SCOPED_TRACE(what);
        destination.hold({});
        source.hold({span(0, 600, "Bank A")});
        must(copy());
        // The destination now holds (0, 600) as "(hidden)", and the added event will be stored
        // with the same data. That likeness must not fuse the two, whether the new one touches the
        // newest, lies inside it or reaches past it.
        source.hold({span(0, 600, "Bank A"), added, span(1200, 1800, "notes")});
        Event hidden = added;
        // The rule replaces the whole value, "Bank B", and not just the word that it matches. The
        // span stays as it was.
        hidden.data = json::Object{{"what", "(hidden)"}};
        expect_settles_at({span(0, 600, "(hidden)"), hidden, span(1200, 1800, "notes")});
    }
}

TEST_P(BucketCopy, LeavesWhatItStoredAsItWasWhenTheDestinationsRulesChange) {
    source.hold({span(0, 5, "keep"), span(0, 7, "drop me"), span(0, 9, "bank"), span(3, 8, "bank"),
                 span(9, 10, "drop me too")});
    must(copy());
    const Events copied = destination.events();
    for (const char* rules :
         {R"([{"enabled": true, "field": "what", "pattern": "drop", "action": "drop"}])", kRedactBanks}) {
        SCOPED_TRACE(rules);
        destination.set_privacy_rules(rules);
        // The events are held as given, and both rule sets would now drop or redact some of them.
        // With no write allowed, the pass has to recognise them by that form and leave them alone.
        destination.writes_left = 0;
        EXPECT_EQ(must(copy()).events_new, 0);
        EXPECT_THAT(destination.events(), testing::ElementsAreArray(copied));
        // The ids must still be those of the first copy, so that a row stored anew does not pass
        // for the old one.
        for (const Event& event : destination.events()) {
            EXPECT_THAT(copied, Contains(testing::Field(&Event::id, event.id)));
        }
    }
}

TEST_P(BucketCopy, StoresAgainWithinTheWeekWhatARuleRemovedLaterHadChanged) {
    destination.set_privacy_rules(kRedactBanks);
    source.hold({span(-2 * kWeek, 5 - 2 * kWeek, "bank"), span(0, 5, "bank"), span(9, 10, "notes")});
    must(copy());
    // With no rules, "bank" is itself the form to expect, so the held "(hidden)" at 0 no longer
    // fits and is replaced. The resume point is 10, and the event from two weeks before lies
    // outside its week and keeps the redacted form.
    destination.set_privacy_rules("[]");
    expect_settles_at(
        {span(-2 * kWeek, 5 - 2 * kWeek, "(hidden)"), span(0, 5, "bank"), span(9, 10, "notes")});
}

TEST_P(BucketCopy, RemovesWhatTheSourceEditsIntoAFormThatTheDestinationsRulesDrop) {
    destination.set_privacy_rules(
        R"([{"enabled": true, "field": "what", "pattern": "secret", "action": "drop"}])");
    // Unlike after a deletion, the source still has an event at the timestamp, so the held one
    // goes even when it is alone there. Once the newest is gone, the next pass resumes at 5, the
    // end of a, instead of 10, and must still add nothing.
    const struct {
        const char* what;
        Events edited;
        Events kept;
    } cases[] = {
        {"alone at its instant", {span(0, 5, "a secret"), span(9, 10, "b")}, {span(9, 10, "b")}},
        {"the newest", {span(0, 5, "a"), span(9, 10, "b secret")}, {span(0, 5, "a")}},
    };
    for (const auto& [what, edited, kept] : cases) {
        SCOPED_TRACE(what);
        destination.hold({});
        source.hold({span(0, 5, "a"), span(9, 10, "b")});
        must(copy());
        source.hold(edited);
        expect_settles_at(kept);
    }
}

TEST_P(BucketCopy, StoresAnEventOfTheWeekThatItsRulesDroppedOnceTheyKeepIt) {
    constexpr auto kDropSecrets =
        R"([{"enabled": true, "field": "what", "pattern": "^secret", "action": "drop"},
            {"enabled": true, "field": "what", "pattern": "^p", "action": "redact", "replacement": "P"}])";
    constexpr auto kRedactOnly =
        R"([{"enabled": true, "field": "what", "pattern": "^p", "action": "redact", "replacement": "P"}])";
    // The event that the rules drop is alone at its instant, which the destination then lacks.
    const Events recorded{span(0, 3600, "e28"), span(7200, 7260, "secret1"), span(86'400, 90'000, "e29")};
    // The middle event lies behind the resume point at 90,000, the end of e29, but within the week
    // before it. It is the reconcile that has to find it, since what follows the newest event does
    // not include it.
    const struct {
        const char* what;
        Events edited;
        const char* rules;  // from the second pass on
        bool rules_unknown;
        Events expected;
    } cases[] = {
        {"the source edits it",
         {span(0, 3600, "e28"), span(7200, 7260, "public"), span(86'400, 90'000, "e29")},
         kDropSecrets,
         false,
         {span(0, 3600, "e28"), span(7200, 7260, "P"), span(86'400, 90'000, "e29")}},
        {"the rule that dropped it is removed", recorded, kRedactOnly, false, recorded},
        {"the source edits it into another that the rules drop",
         {span(0, 3600, "e28"), span(7200, 7260, "secret2"), span(86'400, 90'000, "e29")},
         kDropSecrets,
         false,
         {span(0, 3600, "e28"), span(86'400, 90'000, "e29")}},
        // Written as given, and the destination stores it as its rules make it.
        {"the destination cannot tell its rules",
         {span(0, 3600, "e28"), span(7200, 7260, "public"), span(86'400, 90'000, "e29")},
         kDropSecrets,
         true,
         {span(0, 3600, "e28"), span(7200, 7260, "P"), span(86'400, 90'000, "e29")}},
    };
    for (const auto& [what, edited, rules, rules_unknown, expected] : cases) {
        SCOPED_TRACE(what);
        destination.hold({});
        destination.set_privacy_rules(kDropSecrets);
        source.hold(recorded);
        must(copy());
        // Makes sure that secret1 was dropped, so that no case can pass merely because the event
        // was there from the start.
        ASSERT_EQ(described(destination.events()), described({recorded[0], recorded[2]}));

        source.hold(edited);
        destination.set_privacy_rules(rules);
        destination.rules_unknown = rules_unknown;
        expect_settles_at(expected);
        // Cleared for the next case, whose first copy is meant to run with rules that can be read.
        destination.rules_unknown = false;
    }
}

TEST_P(BucketCopy, WarnsOfOlderHistoryOnlyWhereSomeIsMissing) {
    constexpr auto kDropSecrets =
        R"([{"enabled": true, "field": "what", "pattern": "secret", "action": "drop"}])";
    const std::string missing =
        " after a resume-from-newest pull. Older history in the source was not imported.";
    // In the last case the source ends up with six events. Both old ones end before the start at
    // 100 and the rules drop both secrets, which leaves late and the newest: 2 against the 1 that
    // is held. The window begins at 130, a week before the newest's end, so late, which ended at
    // 106, is not filled in.
    const struct {
        const char* what;
        const char* rules;
        bool rules_unknown;
        Events events;
        std::optional<Timestamp> start;
        Events filled_in;  // once the destination holds the events, and before the week before its end
        std::string warned;
    } cases[] = {
        {"what the date leaves out",
         "[]",
         false,
         {span(0, 5, "old"), span(100, 110), span(120, 130)},
         second(100)},
        {"an instant before the date, taken whole",
         "[]",
         false,
         {span(40, 45, "old"), span(50, 150, "under way"), span(50, 60, "beside it"), span(100, 110)},
         second(100)},
        {"what the destination's rules drop", kDropSecrets, false, {span(0, 5, "a secret"), span(9, 10)}},
        {"rules that the destination cannot tell", kDropSecrets, true, {span(0, 5, "a secret"), span(9, 10)}},
        {"history filled in behind, beside all of those",
         kDropSecrets,
         false,
         {span(0, 5, "old"), span(100, 110, "a secret"), span(kWeek + 120, kWeek + 130)},
         second(100),
         {span(90, 95, "old too"), span(105, 106, "late"), span(107, 108, "late secret")},
         "  ! Source bucket 'b' has 2 events but destination 'b' has 1"},
    };
    for (const auto& [what, rules, rules_unknown, events, start, filled_in, warned] : cases) {
        SCOPED_TRACE(what);
        destination.hold({});
        destination.set_privacy_rules(rules);
        destination.rules_unknown = rules_unknown;
        source.hold(events);
        must(copy(start));
        Events later = events;
        later.insert(later.end(), filled_in.begin(), filled_in.end());
        source.hold(later);

        // Created after the first copy, so that it holds the messages of the second pass alone.
        const test::LogCapture log;
        EXPECT_EQ(must(copy(start)).events_new, 0);
        // Searches without the counts in front, so that a warning with any numbers is noticed in
        // the cases that expect none.
        EXPECT_EQ(log.count(missing), warned.empty() ? 0U : 1U);
        if (!warned.empty()) {
            EXPECT_EQ(log.count(warned + missing), 1U);
        }
        destination.rules_unknown = false;
    }
}

TEST_P(BucketCopy, PairsEachEventWithAHeldOneOfItsOwnWhereTheRulesMakeOneLikeAnother) {
    // In the first case a is stored as b, and b as c. The source's b then equals the held b, which
    // is really the form of a; pairing those two would leave a and the held c without partners. In
    // the second, the held "(hidden)" was made of Private, and the source's own "(hidden)", which
    // is dropped, must not take it along.
    const struct {
        const char* what;
        const char* rules;
        Events offered;
        Events stored;
    } cases[] = {
        {"one's stored form is another's as given",
         R"([{"enabled": true, "field": "what", "pattern": "^b$", "action": "redact", "replacement": "c"},
             {"enabled": true, "field": "what", "pattern": "^a$", "action": "redact", "replacement": "b"}])",
         {span(0, 5, "a"), span(0, 5, "b"), span(9, 10, "d")},
         {span(0, 5, "b"), span(0, 5, "c"), span(9, 10, "d")}},
        {"a dropped one as given is another's stored form",
         R"json([{"enabled": true, "field": "what", "pattern": "hidden", "action": "drop"},
                 {"enabled": true, "field": "what", "pattern": "Private", "action": "redact",
                  "replacement": "(hidden)"}])json",
         {span(0, 5, "(hidden)"), span(0, 5, "Private"), span(9, 10, "d")},
         {span(0, 5, "(hidden)"), span(9, 10, "d")}},
    };
    for (const auto& [what, rules, offered, stored] : cases) {
        SCOPED_TRACE(what);
        destination.hold({});
        destination.set_privacy_rules(rules);
        source.hold(offered);
        must(copy());
        EXPECT_EQ(described(destination.events()), described(stored));
        expect_writes_nothing();
    }
}

TEST_P(BucketCopy, KeepsWhatTheRulesStoreWhereOneMakesOfAnEventWhatAnotherIsAsGiven) {
    // The destination first holds b, made of a, and c, made of b. When a becomes z, the held b has
    // to go, although the source still has an event that reads b as given. When the held c is
    // lost, the held b must go on standing for a, so that c is what gets written again.
    const struct {
        const char* what;
        std::function<void()> change;
        Events settled;
    } cases[] = {
        {"the source edits the one that the other's form as given was made of",
         [&] {
             source.hold({span(0, 5, "z"), span(0, 5, "b"), span(9, 10, "d")});
         },
         {span(0, 5, "z"), span(0, 5, "c"), span(9, 10, "d")}},
        {"the destination loses the form that the rules make of the one that the other is made into",
         [&] {
             const Events held = destination.events();
             destination.remove(*std::ranges::find(held, span(0, 5, "c").data, &Event::data)->id);
         },
         {span(0, 5, "b"), span(0, 5, "c"), span(9, 10, "d")}},
    };
    for (const auto& [what, change, settled] : cases) {
        SCOPED_TRACE(what);
        destination.hold({});
        destination.set_privacy_rules(
            R"([{"enabled": true, "field": "what", "pattern": "^b$", "action": "redact", "replacement": "c"},
                {"enabled": true, "field": "what", "pattern": "^a$", "action": "redact", "replacement": "b"}])");
        // Alike but for their data, so that the one given first is read first.
        source.hold({span(0, 5, "b"), span(0, 5, "a"), span(9, 10, "d")});
        must(copy());
        ASSERT_EQ(described(destination.events()),
                  described({span(0, 5, "b"), span(0, 5, "c"), span(9, 10, "d")}));
        change();
        expect_settles_at(settled);
    }
}

TEST_P(BucketCopy, LosesAndRewritesNothingWhereItCannotTellTheDestinationsRules) {
    destination.set_privacy_rules(kRedactBanks);
    source.hold({span(0, 600, "Bank A"), span(700, 800, "Bank C")});
    must(copy());
    // The store goes on with the rules that it had.
    destination.set_privacy_rules("[{}]");
    // While the rules cannot be read, a held event with the start and length of the source's
    // passes for its stored form. Both redacted banks therefore match and need no rewrite.
    destination.rules_unknown = true;
    expect_writes_nothing();

    source.write({span(720, 760, "Bank B"), span(900, 1000, "notes")});
    expect_settles_at({span(0, 600, "(hidden)"), span(700, 800, "(hidden)"), span(720, 760, "(hidden)"),
                       span(900, 1000, "notes")});
    expect_writes_nothing();

    // Rules change no duration, so a held event that lasts otherwise than the source's is no form of it.
    Event grown = source.events().back();
    // back() is the event that begins at 0, as the expected (0, 650) shows. It keeps its id, so
    // write puts it in place of the one of 600 seconds instead of beside it.
    grown.duration = seconds(650);
    source.write({grown});
    expect_settles_at({span(0, 650, "(hidden)"), span(700, 800, "(hidden)"), span(720, 760, "(hidden)"),
                       span(900, 1000, "notes")});

    // A new event beside a redacted one of its length cannot be told from an edit of it. Both are written,
    // which stores the redacted one twice until the rules can be read again, rather than leave the new one
    // out.
    source.write({span(700, 800, "plain")});
    expect_settles_at({span(0, 650, "(hidden)"), span(700, 800, "(hidden)"), span(700, 800, "(hidden)"),
                       span(700, 800, "plain"), span(720, 760, "(hidden)"), span(900, 1000, "notes")});
    expect_writes_nothing();
    // Now Bank C pairs with one "(hidden)" and plain with itself, so the spare "(hidden)" fits
    // nothing and is removed.
    destination.rules_unknown = false;
    expect_settles_at({span(0, 650, "(hidden)"), span(700, 800, "(hidden)"), span(700, 800, "plain"),
                       span(720, 760, "(hidden)"), span(900, 1000, "notes")});
}

TEST_P(BucketCopy, KeepsARedactedEventBesideItsCopyInTheClearWhileItCannotTellTheRules) {
    destination.set_privacy_rules(kRedactBanks);
    source.hold({span(700, 800, "Bank C"), span(900, 1000, "notes")});
    must(copy());
    // A store that started beside a faulty setting applies none. A new event beside the redacted one of its
    // length is written in the clear, and so is the one that it was made of.
    destination.set_privacy_rules("[]");
    destination.rules_unknown = true;
    source.write({span(700, 800, "Bank D")});
    // The destination's one event of this length reads like neither of the source's two, so both
    // are written. The redacted one stays, since nothing tells which of them it stands for.
    must(copy());
    const Events written{span(700, 800, "(hidden)"), span(700, 800, "Bank C"), span(700, 800, "Bank D"),
                         span(900, 1000, "notes")};
    ASSERT_EQ(described(destination.events()), described(written));
    expect_writes_nothing();

    // Where the source's events of a length are alike, a second copy of them as given is no other form of
    // one, and goes.
    destination.write({span(900, 1000, "notes")});
    must(copy());
    EXPECT_EQ(described(destination.events()), described(written));
}

TEST_P(BucketCopy, ReadsEachEventOnceAndNoMoreWhenManyReachAcrossTheWindowsStart) {
    constexpr int kDay = 86'400;
    std::vector<int> reads;
    for (const int count : {100, 400}) {
        SCOPED_TRACE(count);
        destination.hold({});
        // The newest of 400 begins at 399 * 60 = 23,940 seconds and lasts ten days, so the window
        // starts three days after it began. By then all the others have begun too, and none has
        // ended, so each of them straddles the window's start.
        source.hold(generate(count, [](int i) { return span(i * 60, i * 60 + 10 * kDay, i); }));
        must(copy());
        // The counters are cleared after the first copy, so that they measure just the pass that
        // finds nothing new.
        source.reads = destination.reads = 0;
        source.fetched.clear();
        destination.fetched.clear();
        EXPECT_EQ(must(copy()).events_new, 0);
        for (const Store* store : {&source, &destination}) {
            for (const auto& [id, times] : store->fetched) EXPECT_EQ(times, 1) << id;
        }
        reads.push_back(source.reads + destination.reads);
    }
    // A pass with nothing new costs the same however many there are.
    EXPECT_EQ(reads[0], reads[1]);
}

TEST_P(BucketCopy, AsksAsMuchWhateverHowManyEventsReachPastTheEndOfARead) {
    // A page of short events, and long ones that began weeks before them and last until after the newest: the
    // first copy reads them cut at the end of the newest page, and the reconcile cut at the resume point once
    // more than a few new events follow.
    constexpr int kDay = 86'400;
    // Adds up the requests of one pass to both stores. The calls below depend on their order,
    // since each pass leaves the destination that the next one starts from.
    const auto requests_of_a_pass = [&](std::int64_t expected_new) {
        source.requests = destination.requests = 0;
        source.fetched.clear();
        destination.fetched.clear();
        EXPECT_EQ(must(copy()).events_new, expected_new);
        for (const Store* store : {&source, &destination}) {
            for (const auto& [id, times] : store->fetched) EXPECT_EQ(times, 1) << id;
        }
        return source.requests + destination.requests;
    };
    std::vector<std::array<int, 3>> requests;  // of the first pass, one with nothing new, one with new events
    for (const int count : {100, 400}) {
        SCOPED_TRACE(count);
        Events events = generate(kPage, [](int i) { return span(i * 60, i * 60 + 10, "short"); });
        // The last short event ends at (kPage - 1) * 60 + 10, which is 50 seconds before the
        // earliest end here, so each long event is still running at the resume point. Their starts
        // lie 5,000 seconds apart, so no two of them share a timestamp.
        for (int i = 0; i < count; ++i) events.push_back(span(-10 * kDay - i * 5000, kPage * 60 + i, i));
        destination.hold({});
        source.hold(events);
        const int first = requests_of_a_pass(kPage + count);
        const int nothing_new = requests_of_a_pass(0);
        const Events later =
            generate(100, [](int i) { return span((kPage + i) * 60, (kPage + i) * 60 + 10); });
        source.write(later);
        requests.push_back({first, nothing_new, requests_of_a_pass(std::ssize(later))});
        std::ranges::copy(later, std::back_inserter(events));
        EXPECT_EQ(described(destination.events()), described(events));
    }
    // Four times as many long events may not add a request to any of the three passes. The bound
    // after it catches a cost that is constant but high.
    EXPECT_EQ(requests[0], requests[1]);
    EXPECT_LE(requests[1][1], 20);
}

// Another writer that deletes an event of the destination while the copy runs.
class Meddler : public Store {
public:
    using Store::Store;

    // The event is removed before the second count is taken, so the caller gets 2 first and 1 the
    // next time, as if another writer had come in between.
    Result<std::int64_t> get_event_count(std::string_view id) override {
        if (++counts == 2) remove(events().front().id.value());
        return Store::get_event_count(id);
    }

    int counts = 0;
};

TEST_P(BucketCopy, FailsWhenTheDestinationShrinks) {
    Meddler meddled(spawn_datastore_worker(datastore::DatastoreOpenMode::Memory), false);
    meddled.hold({span(0, 5), span(9, 10)});
    // Both sides hold the same two events, so the copy has nothing to delete itself and the lower
    // count can be put down to the other writer.
    source.hold({span(0, 5), span(9, 10)});
    EXPECT_EQ(error_of(sync_bucket({source, "b"}, {meddled, "b"}, {})),
              "Event count of bucket 'b' shrank during sync (2 -> 1)");
}

// A pass has the two stores and the start to go by, so whatever a stopped one leaves behind must
// be enough for the next to carry on from.
class StoppedCopy : public BucketCopy {
protected:
    // Each pass is stopped after one write.
    void expect_completed_write_by_write(const Events& events, std::optional<Timestamp> start = {},
                                         const std::optional<Events>& expected = {}) {
        source.hold(events);
        int passes = 0;
        do {
            // Any failure keeps the loop going, so this limit ends it when the copy makes no
            // headway. Thousands of events fit into fewer than ten passes because one write
            // carries many of them.
            ASSERT_LT(++passes, 10);
            destination.writes_left = 1;
        } while (!copy(start));
        // A copy that was finished in one pass would not have been stopped at all, and the case
        // would prove nothing.
        EXPECT_GT(passes, 1);
        destination.writes_left = 1;
        expect_settles_at(expected.value_or(events), start);
    }
};

TEST_P(StoppedCopy, IsCompletedToWhatItsStartAllows) {
    // Of what begins before the start, only the instant that reaches past it travels, whatever the
    // destination holds.
    const Events travels = {span(50, 150, "under way"), span(50, 60, "beside it"), span(100, 110),
                            span(120, 130)};
    // These 39 begin at 51 to 89 and end by 90, between the instant at 50 that travels and the
    // start at 100. Once the destination holds something, they fall within the week that the
    // reconcile reads, so the start has to keep them out there too.
    Events events = generate(39, [](int i) { return span(51 + i, 52 + i, i); });
    events.insert(events.end(), travels.begin(), travels.end());
    source.hold(events);
    destination.writes_left = 1;
    EXPECT_EQ(error_of(copy(second(100))), "stopped");
    destination.writes_left = 1'000'000;
    expect_settles_at(travels, second(100));

    destination.hold({});
    expect_completed_write_by_write(events, second(100), travels);
}

TEST_P(StoppedCopy, IsCompletedWhereEventsOverlap) {
    // Starts are a second apart and lengths run from 2 to 20 seconds, as for i = 6 with 6 * 3 + 2,
    // so neighbours overlap. Each fifth event has no length at all.
    expect_completed_write_by_write(
        generate(2 * kPage + 10, [](int i) { return span(i, i + (i % 5 == 0 ? 0 : i % 7 * 3 + 2)); }));
}

TEST_P(StoppedCopy, IsCompletedWithinARunOfOneTimestamp) {
    // More than a page of events shares one timestamp, so the timestamp cannot tell how far a
    // stopped pass came. There are just 3 * 50 = 150 different events among them, so exact
    // duplicates must arrive in their full number as well.
    expect_completed_write_by_write(generate(kPage + 2500, [](int i) { return span(0, 1 + i % 3, i % 50); }));
}

TEST_P(StoppedCopy, IsCompletedWithTheWholeOfWhatBeganBehind) {
    destination.hold({span(0, 10'000, "a")});
    Events events = generate(kPage + 1000, [](int i) { return span(i + 1, i + 2); });
    events.push_back(span(0, 10'000, "a"));
    // This one begins before the held event and ends after it, across the resume point at 10,000,
    // and has to arrive with both of its ends.
    events.push_back(span(-5, 19'995, "c"));
    expect_completed_write_by_write(events);
}

TEST_P(StoppedCopy, IsCompletedAfterTheHeartbeat) {
    // The event y begins last but ends at 18, inside (10, 20), so the newest event is not the one
    // that ends last.
    expect_completed_write_by_write({span(0, 10), span(10, 20), span(15, 18, "y")});
}

TEST_P(BucketCopy, PagesNeitherCutNorRepeatEvents) {
    // A fixed seed gives the same events on each run, so that a failure can be repeated.
    std::minstd_rand random(1);
    const Events events = generate(2 * kPage + 2000, [&](int i) {
        const int start = i / 3;
        return span(start, start + i % 500 == 0 ? 100 * 86'400 : static_cast<int>(random() % 4),
                    random() % 3);
    });
    source.hold(events);
    expect_settles_at(events);
    EXPECT_EQ(destination.heartbeats, 0);
}

class DamagedSource : public BucketCopy {
protected:
    // The fields are initialised before this body runs, so the path and the events are ready. The
    // Store is a temporary, destroyed before any test touches the file.
    DamagedSource() { Store(DatastoreHandle::open(file), false).hold(events); }

    // Writes through SQLite directly, past the store, to leave rows whose data is not the object
    // that an event carries.
    void change(const std::string& sql) const {
        must(must(datastore::sqlite::Connection::open(file, datastore::sqlite::Access::ReadWrite))
                 .execute_batch(sql));
    }

    // Opens the file anew each time, so that a pull sees what the test has just done to it.
    Result<BucketReport> pull() {
        Store peer(must(datastore::open_readonly_checked(file)), GetParam());
        return sync_bucket({peer, "b"}, {destination, "b"}, {});
    }

    std::filesystem::path file = folder / "peer.db";
    // Event i begins at second i, carries i as its data and lies in the row with id i + 1. The
    // tests rely on this to find a row by its number.
    Events events = generate(2 * kPage + 1000, [](int i) { return span(i, i + 1, i); });
};

TEST_P(DamagedSource, LosesOnlyItsUnreadableRows) {
    change("UPDATE events SET data = '[]' WHERE id IN (1, 3000, 10990, 10991)");
    // Goes from the highest id down, since an erase moves up what lies behind it. In rising order,
    // erasing id 1 first would leave id 3001 at index 2999.
    for (const int id : {10991, 10990, 3000, 1}) events.erase(events.begin() + id - 1);
    must(pull());
    EXPECT_EQ(described(destination.events()), described(events));
}

TEST_P(DamagedSource, FailsAndIsCompletedOnceTheFileIsWhole) {
    const std::string whole = must(platform::read_file(file));
    std::string damaged = whole;
    const std::size_t page_size = 4096;
    // Dividing and multiplying rounds the offset down to the start of its page: 10,000 / 4096 is
    // 2, which gives 8192. That whole page, with the last place where event 7000 is found, is then
    // filled with zero bytes.
    damaged.replace(whole.rfind(R"({"what":7000})") / page_size * page_size, page_size, page_size, '\0');
    must(platform::write_file(file, damaged));
    EXPECT_THAT(error_of(pull()), HasSubstr("malformed"));
    // Nothing from beyond the damaged page may have been stored, since the next pass resumes at
    // the end of the newest event and would start behind the gap.
    for (const Event& event : destination.events()) ASSERT_LT(event.timestamp, second(7000));

    must(platform::write_file(file, whole));
    must(pull());
    EXPECT_EQ(described(destination.events()), described(events));
}

TEST_P(DamagedSource, IsNotTakenForEmptyAsADestinationWhoseNewestRowIsUnreadable) {
    change("UPDATE events SET data = '[]' WHERE id = 11000");
    source.hold(events);
    Store damaged(DatastoreHandle::open(file), false);
    // The single new event is the one whose row cannot be read. Had the destination been taken for
    // empty, all of them would have been copied again.
    EXPECT_EQ(must(sync_bucket({source, "b"}, {damaged, "b"}, {})).events_new, 1);
}

const auto kSources = testing::Bool();
// gtest appends this name to each test, as in From/BucketCopy.NeverCutsAnEvent/Server.
const auto kSourceName = [](const auto& like_server) { return like_server.param ? "Server" : "Database"; };
// Each derived fixture is a test suite of its own and does not inherit the parameters given to
// BucketCopy, so each one is instantiated separately.
INSTANTIATE_TEST_SUITE_P(From, BucketCopy, kSources, kSourceName);
INSTANTIATE_TEST_SUITE_P(From, StoppedCopy, kSources, kSourceName);
INSTANTIATE_TEST_SUITE_P(From, DamagedSource, kSources, kSourceName);

}  // namespace
}  // namespace hl::sync
