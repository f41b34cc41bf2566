/*
 * Exercises buckets and key-value pairs through the store, then checks the outcome by a second
 * route where the cache could hide a mistake. That route is a reopened file, a reload of the
 * buckets, or SQL run on the file itself. Tests that need to reopen the database or change its
 * rows directly use a DatabaseFile, the others a store in memory.
 */
#include "hl-datastore/fixture_test.h"

namespace hl::datastore {
namespace {

using test::at;

TEST(Buckets, ComeBackAfterARestartWithTheSpanOfTheirEvents) {
    const DatabaseFile file;
    // The earliest start and the latest end both belong to the middle event, so bounds taken from
    // the first or last one would be wrong.
    Bucket bucket = bucket_with("b", "20..30 | 10..50 | 40..45");
    bucket.created = at("2024-05-01T10:30:00.25+02:00");
    bucket.data = json::Object{{"name", "Büro"}};
    // A start of 0 that the store must ignore: the expected metadata starts at second 10.
    bucket.metadata.start = second(0);
    constexpr std::string_view kStored =
        R"({"id":"b","type":"type","client":"client","hostname":"host","created":"2024-05-01T08:30:00.250Z",)"
        R"("data":{"name":"Büro"},"metadata":{"start":"1970-01-01T00:00:10Z","end":"1970-01-01T00:00:50Z"},)"
        R"("events":null,"last_updated":null})";

    const auto store = file.open();
    must(store.create_bucket(bucket));
    EXPECT_EQ(json::to_text(must(store.get_bucket("b")), serialize_bucket), kStored);
    store.close();
    // The first comparison sees the bucket as kept while its events were inserted, this one as
    // read back from the file. Equal text shows that both ways of finding the bounds agree.
    EXPECT_EQ(json::to_text(must(file.open().get_bucket("b")), serialize_bucket), kStored);
    EXPECT_EQ(file.text("SELECT created FROM buckets"), "2024-05-01 08:30:00.250+00:00");
}

TEST(Buckets, EveryAcceptedCreationTimeReadsBack) {
    const auto store = memory_store();
    for (const char* text : {"+12345-01-01T00:00:00Z", "-0001-01-01T00:00:00Z", "2016-12-31T23:59:60.5Z",
                             "24-01-01T00:00:00.000000001Z", "-262143-01-01T00:00:00Z"}) {
        must(store.create_bucket({.id = text, .created = at(text)}));
        // Without the reload the comparison would see the cached value and not the text in the
        // created column. The cases cover five-digit and negative years, a leap second, a single
        // nanosecond and the first day of the range.
        must(store.reload_buckets());
        EXPECT_EQ(must(store.get_bucket(text)).created, at(text));
    }
}

TEST(Buckets, OlderFormsOfTheCreationTimeAreRead) {
    const DatabaseFile file;
    file.create({bucket_with("b")});
    // The three forms name the same instant: 14:00 at +02 is 12:00 UTC, and a time without an
    // offset is read as UTC. The file is opened anew for each, so that the changed row is what
    // gets read.
    for (const char* text : {"2020-01-01T12:00:00Z", "2020-01-01 14:00:00+02", "2020-01-01 12:00:00.000"}) {
        file.execute(fmt::format("UPDATE buckets SET created = '{}'", text));
        EXPECT_EQ(must(file.open().get_bucket("b")).created, at("2020-01-01T12:00:00Z")) << text;
    }
}

TEST(Buckets, ARefusedCreationChangesNothing) {
    const auto store = memory_store({bucket_with("b", "1..2")});
    EXPECT_EQ(failure_of(store.create_bucket(bucket_with("b", "3..4"))), R"(BucketAlreadyExists("b"))");
    EXPECT_EQ(
        error_of(store.create_bucket(bucket_with("c", {event_from("1..2"), {.timestamp = Timestamp::max()}})))
            .kind,
        DatastoreError::Kind::InvalidEvent);
    // Makes the next checks look at the table, where a half-made "c" would show up.
    must(store.reload_buckets());
    EXPECT_THAT(bucket_ids(store), ElementsAre("b"));
    EXPECT_EQ(events_in(store, "b"), "#1 1..2");
}

TEST(Buckets, AreRenamedAndDeletedWithTheirEvents) {
    const DatabaseFile file;
    file.create({bucket_with("a", "1..2"), bucket_with("b", "3..4")});
    const auto store = file.open();
    EXPECT_EQ(failure_of(store.rename_bucket("a", "a")), R"(BucketAlreadyExists("a"))");
    // The old name is missing and the new one is taken; the missing one must be reported.
    EXPECT_EQ(failure_of(store.rename_bucket("x", "a")), R"(NoSuchBucket("x"))");
    must(store.rename_bucket("a", "c"));
    EXPECT_EQ(must(store.get_bucket("c")).id, "c");
    // The event keeps its id and follows the rename, since events refer to the row id of their
    // bucket and not to its name.
    EXPECT_EQ(events_in(store, "c"), "#1 1..2");

    must(store.delete_bucket("b"));
    EXPECT_EQ(failure_of(store.delete_bucket("b")), R"(NoSuchBucket("b"))");
    EXPECT_THAT(bucket_ids(store), ElementsAre("c"));
    EXPECT_EQ(file.text("SELECT group_concat(name) FROM buckets"), "c");
    // Only the event of the renamed bucket is left, so deleting "b" took its event along.
    EXPECT_EQ(file.number("SELECT count(*) FROM events"), 1);
}

TEST(KeyValues, OnlySettingsAreListed) {
    const auto store = memory_store();
    for (const char* key : {"settings.a", "settings.b", "marker"}) must(store.set_key_value(key, "old"));
    must(store.set_key_value("settings.a", "new"));
    must(store.delete_key_value("settings.b"));
    // Deleting a key that is already gone succeeds.
    must(store.delete_key_value("settings.b"));

    // The pattern matches every key, yet "marker" is not listed; it can still be read by its own
    // name below.
    EXPECT_EQ(must(store.get_key_values("%")), (KeyValues{{"settings.a", "new"}}));
    EXPECT_THAT(must(store.get_key_values("settings.c%")), IsEmpty());
    EXPECT_EQ(must(store.get_key_value("marker")), "old");
    EXPECT_EQ(failure_of(store.get_key_value("settings.b")), R"(NoSuchKey("settings.b"))");
}

TEST(KeyValues, AFieldJoinsAnObjectAndReplacesAnythingElse) {
    const auto store = memory_store();
    // The null case must come first, because it stands for a key without a value and the later
    // passes leave one behind. In the object, "on" is replaced while "z" stays 1.0 and does not
    // turn into 1.
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, R"({"on":true})"},
        {R"({"z": 1.0, "on": 0})", R"({"on":true,"z":1.0})"},
        {"[1]", R"({"on":true})"},
        {"no JSON", R"({"on":true})"},
    };
    for (const auto& [before, after] : cases) {
        if (before != nullptr) must(store.set_key_value("k", before));
        must(store.set_key_value_field("k", "on", true));
        EXPECT_EQ(must(store.get_key_value("k")), after);
    }
}

TEST(KeyValues, AValueThatCannotBeReadIsAnErrorAndIsNotOverwritten) {
    const DatabaseFile file;
    file.create({});
    // A NULL value cannot be read as text. Unlike text that is no JSON, which the test above sees
    // replaced, it must make the change fail.
    file.execute("INSERT INTO key_value VALUES ('settings.k', NULL, 0)");
    const auto store = file.open();
    EXPECT_EQ(error_of(store.set_key_value_field("settings.k", "a", 1)).text,
              "Get value query failed for key settings.k");
    // Still failing here shows that the refused change left the NULL in place.
    EXPECT_EQ(error_of(store.get_key_values("%")).text, "Failed to get settings");
}

}  // namespace
}  // namespace hl::datastore
