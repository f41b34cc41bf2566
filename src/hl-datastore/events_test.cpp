/*
 * Checks reading, paging, writing and deleting of events, mostly through store handles. Buckets
 * are filled from a short notation, `#id start..end data` with times in seconds, and results are
 * turned back into it for comparison. Ids are numbered across the buckets of a store, which
 * several cases use to aim at another bucket's event. Cases that need a second connection, damaged
 * rows or a damaged page work on a database file, the others in memory.
 */
#include <algorithm>
#include <random>

#include "hl-datastore/fixture_test.h"
#include "hl-datastore/schema.h"

namespace hl::datastore {
namespace {

using test::at;

// Follows `next` from page to page until there is none. An empty page is kept as an empty string,
// so that the cases can show where one occurs.
std::vector<std::string> pages_of(const DatastoreHandle& store, PageRequest request) {
    std::vector<std::string> pages;
    do {
        const EventPage page = must(store.get_events_page("b", request));
        pages.push_back(notation(page.events));
        request.from = page.next;
    } while (request.from);
    return pages;
}

TEST(EventReads, SelectWhatTouchesTheRangeNewestFirst) {
    const auto store = memory_store(
        {bucket_with("b", "0..10 | 20..40 | 20..30 | 20..30 | 50..60"), bucket_with("other", "0..100")});
    // Both bounds are inclusive and events are cut to them: 35..55 turns 50..60 into 50..55 and
    // 20..40 into 35..40, and 10..10 still touches 0..10. The three starts at 20 show the tie
    // order, earlier end first and then smaller id. The largest unsigned limit must act as no
    // limit, and bounds outside the years that can be stored must not fail.
    const std::pair<EventSelection, const char*> cases[] = {
        {{}, "#5 50..60 | #3 20..30 | #4 20..30 | #2 20..40 | #1 0..10"},
        {{second(35), second(55)}, "#5 50..55 | #2 35..40"},
        {{second(10), second(10)}, "#1 10..10"},
        {{.end = second(20), .limit = 1}, "#3 20..20"},
        {{.limit = 0}, ""},
        {{.start = second(45), .limit = ~std::uint64_t{0}}, "#5 50..60"},
        {{at("1600-01-01T00:00:00Z"), second(15)}, "#1 0..10"},
        {{.start = at("2300-01-01T00:00:00Z")}, ""},
        {{.end = at("1600-01-01T00:00:00Z")}, ""},
    };
    for (const auto& [selection, events] : cases)
        EXPECT_EQ(notation(must(store.get_events("b", selection))), events);
    EXPECT_EQ(notation(must(store.get_events_unclipped("b", {second(35), second(55)}))),
              "#5 50..60 | #2 20..40");
    // Three events reach into 30..49: 20..40 and the two that end exactly at 30.
    EXPECT_EQ(must(store.get_event_count("b", second(30), second(49))), 3);
    EXPECT_EQ(failure_of(store.get_events("x")), R"(NoSuchBucket("x"))");
    // Id 6 does exist, but in the bucket `other`.
    EXPECT_EQ(failure_of(store.get_event("b", 6)), R"(NoSuchEvent("b", 6))");
}

TEST(EventReads, AReversedRangeIsEmptyAndWarns) {
    const test::LogCapture log;
    const auto store = memory_store({bucket_with("b", "0..10")});
    EXPECT_THAT(must(store.get_events("b", {second(6), second(5)})), IsEmpty());
    EXPECT_EQ(must(store.get_event_count("b", second(6), second(5))), 0);
    EXPECT_EQ(log.count("WARN hl_datastore::datastore: Starttime in event query was lower than endtime!"), 1);
    EXPECT_EQ(
        log.count("WARN hl_datastore::datastore: Endtime in event count query was lower than starttime!"), 1);
}

TEST(EventReads, EqualDataIsSharedWithinARead_AndAcrossReadsThroughOnePool) {
    const DatastoreHandle store = memory_store({bucket_with("b", "0..1 a | 1..2 b | 2..3 a")});
    const auto events = must(store.get_events("b"));
    EXPECT_EQ(events[0].data.identity(), events[2].data.identity());

    // The pool outlives both reads, so the data of the first is still there for the second. The
    // read at the top used a pool of its own, hence its different identity.
    EventDataPool pool;
    const auto read = [&](std::int64_t start, std::int64_t end) {
        return must(store.get_events("b", {second(start), second(end)}, EventReadMode::Clipped, &pool));
    };
    const auto late = read(3, 3);
    const auto early = read(0, 0);
    EXPECT_EQ(notation(early) + " / " + notation(late), "#1 0..0 a / #3 3..3 a");
    EXPECT_EQ(early[0].data.identity(), late[0].data.identity());
    EXPECT_NE(early[0].data.identity(), events[0].data.identity());
}

TEST(EventReads, ADayIsReachedWithoutGoingThroughTheDaysBeforeIt) {
    auto connection = must(sqlite::Connection::open(":memory:", sqlite::Access::Create));
    auto store = must(migrate_schema(connection, Migration::Allowed));
    must(store.create_bucket(bucket_with("b", "0..5 | 400..410 | 1000..1002")));
    must(store.get_stored_buckets());
    const auto plan = [&](int start, int end) {
        return store.plan_scan(*must(store.get_bucket("b")), query_nanos_range(second(start), second(end)));
    };
    // The longest event lasts 10 s, so nothing that begins before 490 can reach 500.
    EXPECT_EQ(plan(500, 510).earliest_start, second(490).unix_nanos());
    // By start there are 20 s to go through, from 890 to 910; by end there would be 102 s, from
    // 900 to 1002.
    EXPECT_EQ(plan(900, 910).index, EventScan::Index::ByStart);

    // An event as long as the history spoils that, and then the shorter way is taken.
    must(store.insert_events("b", events_from("0..1000")));
    // Starts from 0 on are possible now, a head of 510 s. The tail of 502 s is not under a quarter
    // of that.
    EXPECT_EQ(plan(500, 510).index, EventScan::Index::ByStart);
    // Here the tail is 102 s and the head 910 s, so the index by end is worth its sorting.
    EXPECT_EQ(plan(900, 910).index, EventScan::Index::ByEnd);
}

// Compares ranged reads with a plain filter over the whole bucket after each random write, for the
// handle that writes and for a reader that learns of the events only from the file.
TEST(EventReads, NoShortCutLosesAnEventHoweverItWasWritten) {
    const DatabaseFile file;
    file.create({bucket_with("b")});
    const auto writer = file.open();
    const auto reader = spawn_datastore_worker(DatastoreOpenMode::Reader, file.path());
    // The seed is fixed so that a failure can be repeated.
    std::mt19937 random(1);
    const auto below = [&](int limit) { return std::uniform_int_distribution(0, limit - 1)(random); };

    for (int round = 1; round <= 40; ++round) {
        // Durations run from -5 s up to a limit that grows with the rounds, so the longest event
        // keeps changing, and negative ones occur too.
        Event event{.timestamp = second(below(1000)),
                    .duration = std::chrono::seconds(below(20 * round) - 5)};
        // Small ids make some of the inserts replace earlier events, which can move the bounds of
        // the bucket.
        if (round % 5 == 0) event.id = 1 + below(3);
        if (round % 2 == 0) {
            must(writer.insert_events("b", {event}));
        } else {
            must(writer.heartbeat("b", event, round));
        }
        // The reader has a connection of its own and cannot see what is not committed.
        must(writer.force_commit());

        for (int probe = 0; probe < 10; ++probe) {
            const Timestamp start = second(below(1500));
            const Timestamp end = start + std::chrono::seconds(below(50));
            // A read without bounds has no starts to cut off and keeps to the index by start, so
            // the expected result does not depend on the short cuts under test.
            auto expected = must(writer.get_events("b"));
            std::erase_if(expected,
                          [&](const Event& e) { return event_end_time(e) < start || e.timestamp > end; });
            for (const DatastoreHandle& store : {writer, reader}) {
                ASSERT_EQ(notation(must(store.get_events_unclipped("b", {start, end}))), notation(expected));
            }
        }
    }
}

TEST(EventPages, GoOldestFirstAndNeverSplitARunOfEqualStarts) {
    const auto store = memory_store({bucket_with("b", "0..100 | 1..2 | 5..6 | 5..7 | 5..6 | 8..9 | 20..21")});
    // The third start is 5, and all three events that begin there stay on the page, making it five
    // long. Two events are left, fewer than the size, so the second page is the last.
    EXPECT_THAT(pages_of(store, {.size = 3}),
                ElementsAre("#1 0..100 | #2 1..2 | #4 5..7 | #5 5..6 | #3 5..6", "#6 8..9 | #7 20..21"));
    // Only events that last until 9 or later count: 0..100, 8..9 and 20..21. Each fills a page of
    // one and so promises another, which is why the last page is empty.
    EXPECT_THAT(pages_of(store, {.start = second(9), .size = 1}),
                ElementsAre("#1 0..100", "#6 8..9", "#7 20..21", ""));
}

TEST(EventReads, AnUnreadableRowIsSkippedAloneUnlessTheReadIsStrict) {
    const test::LogCapture log;
    const DatabaseFile file;
    file.create({bucket_with("b", "1..2 | 3..4 | 5..6 | 7..8 | 9..10")});
    // Three kinds of damage: data that is no JSON object, data stored as a blob instead of text,
    // and a start with a fraction.
    file.execute(
        "UPDATE events SET data = '[]' WHERE id = 2; UPDATE events SET data = x'7b7d' WHERE id = 3;"
        "UPDATE events SET starttime = 7000000000.5 WHERE id = 4");
    const auto store = file.open();

    using enum EventReadMode;
    for (const auto mode : {Clipped, Raw}) {
        EXPECT_EQ(notation(must(store.get_events("b", {}, mode))), "#5 9..10 | #1 1..2");
    }
    // Three unreadable rows, each reported in both modes.
    EXPECT_EQ(log.count("WARN hl_datastore::datastore: Corrupt event in bucket b: "), 6);
    // Unreadable rows count towards the size, so the first page shows one event and the second
    // none. The start with the fraction is cut to 7000000000 as the end of the second page; the
    // third begins at 7000000001, past that row, and the walk goes on.
    EXPECT_THAT(pages_of(store, {.size = 2}), ElementsAre("#1 1..2", "", "#5 9..10"));
    // Counting does not decode the rows, so the unreadable ones are included.
    EXPECT_EQ(must(store.get_event_count("b")), 5);
    EXPECT_THAT(failure_of(store.get_events("b", {}, Strict)),
                StartsWith("CorruptEvent(\"Corrupt event in bucket b: "));
    EXPECT_THAT(error_of(store.get_event("b", 2)).text,
                StartsWith("Failed to map get_event SQL statement: "));
}

// The events before the damage are no answer: a sum over them would show a shorter day as if it were whole,
// and a merge that takes them for what is stored would store the rest a second time.
TEST(EventReads, ADamagedPageFailsTheReadInEveryMode) {
    const DatabaseFile file;
    file.create({bucket_with("b", bulky_events(500))});
    file.damage_events();
    const auto store = spawn_datastore_worker(DatastoreOpenMode::ReadOnly, file.path());
    constexpr const char* kFailure = "Failed to read events in bucket b: database disk image is malformed";

    using enum EventReadMode;
    for (const auto mode : {Clipped, Raw, Strict}) {
        EXPECT_EQ(error_of(store.get_events("b", {}, mode)).text, kFailure);
    }
    EXPECT_EQ(error_of(store.get_events_unclipped("b")).text, kFailure);
    // The page of 50 ends before the damage, while that of 500 has to go through it.
    EXPECT_EQ(must(store.get_events_page("b", {.size = 50})).events.size(), 50);
    EXPECT_EQ(error_of(store.get_events_page("b", {.size = 500})).text, kFailure);
}

TEST(EventWrites, OnlyTheSupportedYearsAreStoredAndAListIsRefusedWhole) {
    const auto store = memory_store({bucket_with("b")});
    const Timestamp first = at("1677-09-21T00:12:43.145224192Z");
    const Timestamp last = at("2262-04-11T23:47:16.854775807Z");
    // Each case misses the range by its start or its end alone: an end 1 ns too late, a start 1 ns
    // too early, and a negative duration that puts the end before the first instant. The message
    // cuts durations to milliseconds, so 1 ns reads as 0s and -250.9 ms as -0.25s.
    const std::pair<Event, const char*> refused[] = {
        {{.timestamp = last, .duration = Duration::from_nanos(1)},
         "2262-04-11 23:47:16.854775807 UTC with duration 0s"},
        {{.timestamp = first - Duration::from_nanos(1)},
         "1677-09-21 00:12:43.145224191 UTC with duration 0s"},
        {{.timestamp = first, .duration = Duration::from_nanos(-250'900'000)},
         "1677-09-21 00:12:43.145224192 UTC with duration -0.25s"},
    };
    for (const auto& [event, text] : refused) {
        // The valid event 1..2 comes first in the list, yet must not be stored either; the read of
        // the whole bucket below would show it.
        EXPECT_EQ(
            failure_of(store.insert_events("b", {event_from("1..2"), event})),
            fmt::format(R"x(InvalidEvent("Event at {} is outside the supported time range (1677-2262)"))x",
                        text));
    }
    const std::vector<Event> extremes{{.timestamp = last}, {.timestamp = first, .duration = Duration::max()}};
    must(store.insert_events("b", extremes));
    // The stored events have ids and the expected ones do not, so this equality holds only because
    // ids take no part in it.
    EXPECT_EQ(must(store.get_events("b")), extremes);
    EXPECT_EQ(must(store.get_event_count("b", second(-1), second(-1))), 1);
}

TEST(EventWrites, AnIdReplacesOnlyWithinItsBucket) {
    const auto store = memory_store({bucket_with("other", "1..2 theirs"), bucket_with("b", "3..4 old")});
    // Id 2 is in this bucket and is replaced. Id 1 belongs to `other`, so its event gets the new
    // id 3, and the free id 40 is kept.
    EXPECT_EQ(notation(must(store.insert_events("b", events_from("#2 5..6 new | #1 7..8 | #40 9..10")))),
              "#2 5..6 new | #3 7..8 | #40 9..10");
    EXPECT_EQ(events_in(store, "b"), "#40 9..10 | #3 7..8 | #2 5..6 new");
    EXPECT_EQ(events_in(store, "other"), "#1 1..2 theirs");
}

// Id 1 is taken by `other`, so the first event gets 2. The second asks for 2, which was just
// handed out, and gets 3; the third gets 4 in the same way. Otherwise each would overwrite the one
// before it.
TEST(EventWrites, AnEventThatWasGivenANewIdIsNotReplacedByALaterOneOfItsList) {
    const auto store =
        memory_store({bucket_with("other", "1..2"), bucket_with("b", "#1 3..4 | #2 5..6 | #3 7..8")});
    EXPECT_EQ(events_in(store, "b"), "#4 7..8 | #3 5..6 | #2 3..4");
}

TEST(EventWrites, ALongListComesBackWithTheIdsOfItsRows) {
    const auto store = memory_store({bucket_with("other", "#7 0..1"), bucket_with("b")});
    // Long enough for full batches before and after the events with ids, with single inserts
    // between them and at the end.
    std::vector<Event> events = bulky_events(300);
    // New ids start at 8, so 20 has gone to an event of the first batch and this one gets another.
    // The id 1000 is free and kept, and the numbering goes on from there.
    events[100].id = 20;
    events[101].id = 1000;
    auto stored = must(store.insert_events("b", events));
    EXPECT_EQ(stored, events);
    EXPECT_EQ(stored[101].id, 1000);
    std::ranges::reverse(stored);
    EXPECT_EQ(notation(must(store.get_events("b"))), notation(stored));
}

TEST(EventWrites, NoIdUsesUpTheIds) {
    const auto store = memory_store({bucket_with("b")});
    const auto insert = [&](std::string_view event) {
        return notation(must(store.insert_events("b", events_from(event))));
    };
    // The highest possible id would leave none for later inserts, so it is not kept. The limit is
    // 2^62, the id of the next line, which still is.
    EXPECT_EQ(insert("#9223372036854775807 1..2"), "#1 1..2");
    EXPECT_EQ(insert("#4611686018427387904 1..2"), "#4611686018427387904 1..2");
    EXPECT_EQ(insert("1..2"), "#4611686018427387905 1..2");
    // This id lies above the limit but exists in the bucket, so it replaces its event. Hence three
    // events and not four.
    EXPECT_EQ(insert("#4611686018427387905 3..4"), "#4611686018427387905 3..4");
    EXPECT_EQ(must(store.get_event_count("b")), 3);
}

// After a replacement the span is where the events lie, narrower or wider than before.
TEST(EventWrites, AReplacementByIdNarrowsItsBucketsSpanAsADeletionDoes) {
    const struct {
        std::string_view replacement;
        std::int64_t start;
        std::int64_t end;
    } cases[] = {
        {"#2 5..6", 1, 7},    // the event that held the end is shortened
        {"#1 2..3", 2, 9},    // the one that held the start begins later
        {"#1 1..20", 1, 20},  // a replacement that widens the span
        {"#3 3..4", 1, 9},    // one that held no bound
    };
    for (const auto& each : cases) {
        // In the first case the end falls to 7, not 6, because the third event now reaches
        // furthest.
        const auto store = memory_store({bucket_with("b", "1..5 | 5..9 | 3..7")});
        must(store.insert_events("b", events_from(each.replacement)));
        const Bucket bucket = must(store.get_bucket("b"));
        EXPECT_EQ(bucket.metadata.start, second(each.start)) << each.replacement;
        EXPECT_EQ(bucket.metadata.end, second(each.end)) << each.replacement;
        EXPECT_EQ(must(store.get_buckets()).at("b").metadata.end, second(each.end)) << each.replacement;
    }
}

TEST(EventWrites, ADeletionStaysInItsBucketAndNarrowsItsSpan) {
    const auto store = memory_store({bucket_with("b", "1..9 | 3..4"), bucket_with("other", "5..6")});
    // Id 3 belongs to `other` and 99 to no event. Neither is an error, and only id 1 is removed,
    // which held both bounds.
    must(store.delete_events_by_id("b", std::vector<std::int64_t>{1, 3, 99}));
    EXPECT_EQ(events_in(store, "other"), "#3 5..6");
    EXPECT_EQ(must(store.get_bucket("b")).metadata.start, second(3));
    EXPECT_EQ(must(store.get_bucket("b")).metadata.end, second(4));

    must(store.delete_events_by_id("b", std::vector<std::int64_t>{2}));
    // A bucket without events has no end, rather than keeping its last one.
    EXPECT_EQ(must(store.get_bucket("b")).metadata.end, std::nullopt);
}

}  // namespace
}  // namespace hl::datastore
