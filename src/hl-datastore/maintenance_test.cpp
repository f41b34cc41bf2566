/*
 * Runs the two bucket repairs against in-memory stores and checks both the returned counts and
 * what is left in the buckets. The merge cases are written in a compact notation of event spans,
 * which is turned into events for the setup and back into text for the comparison. A last test
 * chains renames and a merge, where the outcome of one step decides the next.
 */
#include "hl-datastore/fixture_test.h"

namespace hl::datastore {
namespace {

constexpr const char* kLegacy = "hl-watcher-android-test";
constexpr const char* kCurrent = "hl-watcher-android";

TEST(MigrateHostname, ReplacesOnlyThePlaceholders) {
    const auto store = memory_store();
    for (const char* host : {"unknown", "Unknown", "UNKNOWN"})
        must(store.create_bucket({.id = host, .hostname = host}));
    EXPECT_EQ(store.migrate_hostname("phone"), 2);
    EXPECT_EQ(store.migrate_hostname("other"), 0);
    EXPECT_EQ(must(store.get_bucket("Unknown")).hostname, "phone");
    EXPECT_EQ(must(store.get_bucket("UNKNOWN")).hostname, "UNKNOWN");
}

// In the fourth case only 5..5 lies inside 0..10; the events at 0 and 10 merely touch its ends and
// move. In the last, 0..100 overlaps both other events, and 50..60 stays because of it although it
// is clear of the target's 10..20.
TEST(AndroidMerge, MovesEveryEventThatOverlapsNoOther) {
    const struct {
        const char* legacy;
        const char* current;
        const char* staying;
    } cases[] = {
        {"0..10", "10..20", ""},
        {"10..20 | 30..40", "15..25", "#1 10..20"},
        {"0..5 | 0..10 | 20..30", "", "#1 0..5 | #2 0..10"},
        {"0..0 | 5..5 | 10..10", "0..10", "#2 5..5"},
        {"0..10", "5..5", "#1 0..10"},
        {"0..100 | 50..60", "10..20", "#2 50..60 | #1 0..100"},
    };
    for (const auto& [legacy, current, staying] : cases) {
        SCOPED_TRACE(legacy);
        const auto store = memory_store({bucket_with(kLegacy, legacy), bucket_with(kCurrent, current)});
        const bool is_emptied = *staying == '\0';
        EXPECT_EQ(store.merge_legacy_android_buckets(), is_emptied ? 1 : 0);
        EXPECT_EQ(store.get_bucket(kLegacy).has_value(), !is_emptied);
        // A fully merged bucket no longer exists, so the failed lookup stands for no events.
        const auto stayed = store.get_events(kLegacy).value_or(std::vector<Event>());
        EXPECT_EQ(notation(stayed), staying);
        // No event may be lost or doubled, wherever it ended up.
        EXPECT_EQ(must(store.get_events(kCurrent)).size() + stayed.size(),
                  events_from(legacy).size() + events_from(current).size());
    }
}

// The expected result needs the shorter id to go first: its merge frees "hl-watcher-android-test",
// which the "-test-test" bucket then takes by renaming. The other way round, 2..3 would merge into
// the shorter one and end up in the current bucket with 0..1.
TEST(AndroidMerge, RenamesWhereTheNewIdIsFreeOrHasJustBecomeSo) {
    const auto store = memory_store({bucket_with(kCurrent), bucket_with(kLegacy, "0..1"),
                                     bucket_with("hl-watcher-android-test-test", "2..3"),
                                     bucket_with("hl-watcher-android-test_phone", "4..5")});
    EXPECT_EQ(store.merge_legacy_android_buckets(), 3);
    EXPECT_EQ(events_in(store, kCurrent), "#1 0..1");
    EXPECT_EQ(events_in(store, kLegacy), "#2 2..3");
    EXPECT_EQ(events_in(store, "hl-watcher-android_phone"), "#3 4..5");
}

}  // namespace
}  // namespace hl::datastore
