/*
 * Sends heartbeats to a store in memory, with 5 as the last argument of the call, and checks
 * whether each extends the bucket's last event or begins a new one. `beat` returns the resulting
 * event as text, with its id after the `#`. The steps of a test share one store, so an expectation
 * rests on the calls before it.
 */
#include "hl-datastore/fixture_test.h"

namespace hl::datastore {
namespace {

std::string beat(const DatastoreHandle& store, std::string_view heartbeat, std::string_view bucket_id = "b") {
    return notation({must(store.heartbeat(bucket_id, event_from(heartbeat), 5))});
}

TEST(Heartbeat, ExtendsTheLastEventOrBeginsANewOne) {
    const auto store = memory_store({bucket_with("b")});
    // A gap of exactly 5 still extends: from 12 to 17 the event stays #1, and the id 9 that the
    // heartbeat brings is ignored. Different data at 19, or the gap from 19 to 30, begins a new
    // event.
    const std::pair<const char*, const char*> steps[] = {
        {"10..10 a", "#1 10..10 a"},
        {"12..12 a", "#1 10..12 a"},
        {"#9 17..18 a", "#1 10..18 a"},
        {"19..19 b", "#2 19..19 b"},
        {"30..30 b", "#3 30..30 b"},
        // An older heartbeat becomes the last event.
        {"0..0 b", "#4 0..0 b"},
        {"3..3 b", "#4 0..3 b"},
    };
    for (const auto& [heartbeat, result] : steps) EXPECT_EQ(beat(store, heartbeat), result);
    EXPECT_EQ(events_in(store, "b"), "#3 30..30 b | #2 19..19 b | #1 10..18 a | #4 0..3 b");
    EXPECT_EQ(must(store.get_bucket("b")).metadata.end, second(30));
}

TEST(Heartbeat, FollowsEveryOtherChangeToTheBucket) {
    const auto store = memory_store({bucket_with("b", "0..1 a")});
    EXPECT_EQ(beat(store, "2..2 a"), "#1 0..2 a");

    must(store.insert_events("b", events_from("3..4 a")));
    EXPECT_EQ(beat(store, "5..5 a"), "#2 3..5 a");

    must(store.delete_events_by_id("b", std::vector<std::int64_t>{2}));
    EXPECT_EQ(beat(store, "6..6 a"), "#1 0..6 a");

    must(store.rename_bucket("b", "c"));
    must(store.create_bucket(bucket_with("b", "0..1 a")));
    // The new bucket's own event #3 is extended, not #1, which went to "c" with the old bucket.
    EXPECT_EQ(beat(store, "2..2 a"), "#3 0..2 a");

    must(store.delete_bucket("b"));
    must(store.create_bucket(bucket_with("b")));
    EXPECT_EQ(beat(store, "3..3 a"), "#4 3..3 a");
}

TEST(Heartbeat, ARefusedOneChangesNothing) {
    const auto store = memory_store({bucket_with("b", "10..11 a")});
    EXPECT_EQ(beat(store, "0..0 a"), "#2 0..0 a");
    EXPECT_EQ(failure_of(store.heartbeat("x", {}, 5)), R"(NoSuchBucket("x"))");
    EXPECT_EQ(error_of(store.heartbeat("b", {.timestamp = Timestamp::max()}, 5)).kind,
              DatastoreError::Kind::InvalidEvent);
    // Extends #2, the last event before the two refusals, although #1 is later in time.
    EXPECT_EQ(beat(store, "1..1 a"), "#2 0..1 a");
}

}  // namespace
}  // namespace hl::datastore
