/*
 * Checks the exports and the event lists end to end, through a datastore handle and real files.
 * Expected texts are either spelled out, which pins the format to the byte, or taken from
 * `get_events`, which the streamed list has to equal. Some tests corrupt a single row, which must
 * be skipped with a warning, and others damage the database, which must fail the whole call. Small
 * memory limits force the path through a temporary file.
 */
#include "hl-datastore/fixture_test.h"

namespace hl::datastore {
namespace {

using platform::File;

// An export leaves the file standing at its end, so it is rewound before reading.
std::string content_of(File& file) {
    must(file.seek(0));
    return must(platform::read_to_end(file));
}

std::string csv_of(const DatastoreHandle& store, const EventSelection& selection = {}) {
    File file = must(File::temporary());
    must(store.export_csv("b", selection, file));
    return content_of(file);
}

TEST(JsonExport, WritesTheEventsLastAndNewestFirst) {
    Bucket bucket = bucket_with("b\"", "0..1.5 a | 2..3");
    // A fixed creation time lets the whole text be compared.
    bucket.created = second(0);
    File file = must(File::temporary());
    // No bucket is named, yet the call returns the id, as the store holds just one; the next test
    // has two buckets and gets nothing back.
    EXPECT_EQ(must(memory_store({bucket}).export_json(std::nullopt, file)), "b\"");
    EXPECT_EQ(
        content_of(file),
        R"({"buckets":{"b\"":{"client":"client","created":"1970-01-01T00:00:00Z","data":{},"hostname":"host",)"
        R"("id":"b\"","last_updated":null,"metadata":{"end":"1970-01-01T00:00:03Z","start":"1970-01-01T00:00:00Z"},)"
        R"("type":"type","events":[{"id":2,"timestamp":"1970-01-01T00:00:02Z","duration":1.0,"data":{}},)"
        R"({"id":1,"timestamp":"1970-01-01T00:00:00Z","duration":1.5,"data":{"v":"a"}}]}}})");
}

TEST(JsonExport, OfOneBucketOrAllReadsBackWithoutTheUnreadableRows) {
    const test::LogCapture log;
    const DatabaseFile database;
    database.create({bucket_with("b", bulky_events(100)), bucket_with("empty")});
    // The text is not JSON, so this one row becomes unreadable while the other 99 stay intact.
    database.execute("UPDATE events SET data = 'oops' WHERE id = 100");
    const auto store = database.open();

    for (const auto only : {std::optional<std::string_view>(), std::optional<std::string_view>("b")}) {
        File file = must(File::temporary());
        EXPECT_EQ(must(store.export_json(only, file)), only);
        const BucketMap buckets = must(read_buckets_export_json(content_of(file))).buckets;
        EXPECT_EQ(buckets.size(), only ? 1 : 2);
        EXPECT_EQ(buckets.at("b").events->parsed, must(store.get_events("b")));
    }
    // One warning for each of the two exports. The `get_events` calls meet the same row, but they
    // log under another target and do not count here.
    EXPECT_EQ(log.count("WARN hl_datastore::export: Corrupt event in bucket b: "), 2);
}

TEST(Exports, NeverPassAPartForTheWhole) {
    const DatabaseFile database;
    database.create({bucket_with("b", bulky_events(500)), bucket_with("small", "0..1")});
    database.damage_events();
    const auto store = spawn_datastore_worker(DatastoreOpenMode::ReadOnly, database.path());

    File file = must(File::temporary());
    EXPECT_EQ(failure_of(store.export_json("x", file)), R"(NoSuchBucket("x"))");
    EXPECT_EQ(failure_of(store.export_csv("x", {}, file)), R"(NoSuchBucket("x"))");
    // Both calls look the bucket up before they write, so the file is still empty.
    EXPECT_EQ(content_of(file), "");
    EXPECT_EQ(error_of(store.export_json("b", file)).text,
              "Failed to write export: database disk image is malformed");
    // The CSV export meets the damage in its first pass, over the keys, and so before any record.
    EXPECT_THAT(error_of(store.export_csv("b", {}, file)).text,
                StartsWith("Failed to read CSV export key row: "));

    // The file is open for reading only, so writes to it fail. The text of `b` fills the buffer
    // during the scan and fails there, with an error of the system instead of the one about the
    // damage. That of `small` stays below the 8192 bytes of the buffer and fails only at the final
    // flush.
    File unwritable = must(File::open(database.path(), platform::OpenMode::Read));
    EXPECT_THAT(error_of(store.export_json("b", unwritable)).text,
                testing::ContainsRegex("^Failed to write export: .*os error"));
    EXPECT_THAT(error_of(store.export_json("small", unwritable)).text,
                StartsWith("Failed to flush export: "));
    EXPECT_THAT(error_of(store.export_csv("small", {}, unwritable)).text,
                StartsWith("Failed to write CSV export: "));
}

struct EventsText {
    std::string text;
    bool staged = false;  // whether it went through a file
};

EventsText events_json_of(const DatastoreHandle& store, const EventSelection& selection,
                          std::size_t memory_bytes = kEventsInMemoryBytes) {
    StagedText staged = must(store.write_events_json("b", selection, memory_bytes));
    // Read from where the file stands: it must have been rewound.
    if (File* file = std::get_if<File>(&staged)) return {must(platform::read_to_end(*file)), true};
    return {std::get<std::string>(std::move(staged))};
}

TEST(EventsJson, IsTheListThatAReadGivesFromMemoryOrFromAFile) {
    const test::LogCapture log;
    const DatabaseFile database;
    // Covers equal start times, an event without length and one that ends before it starts
    // (20..12).
    database.create(
        {bucket_with("b", R"(0..10 a | 5..8 c | 5..5 b | 5..8 d | 20..12 back | 30..40 {"n":1.0})")});
    database.execute("UPDATE events SET data = 'oops' WHERE id = 3");
    const auto store = database.open();
    EXPECT_EQ(failure_of(store.write_events_json("x", {})), R"(NoSuchBucket("x"))");
    static_cast<void>(events_json_of(store, {}));
    // The read logs under the datastore's target, not that of the exports, and warns once for the
    // row.
    EXPECT_EQ(log.count("WARN hl_datastore::datastore: Corrupt event in bucket b: "), 1);
    EXPECT_TRUE(events_json_of(store, {}, 0).staged);

    // Among the edge cases are a limit of 0, the largest limit, a single instant, a gap between
    // events and a reversed range. The last two bounds lie 10'000'000'000 s from the epoch, which
    // is 10^19 ns and more than a signed 64-bit count holds (about 9.2 * 10^18).
    const EventSelection selections[] = {
        {},
        {.limit = 0},
        {.limit = 2},
        {.limit = std::numeric_limits<std::uint64_t>::max()},
        {.start = second(6)},
        {.end = second(5)},
        {.start = second(5), .end = second(5)},
        {.start = second(7), .end = second(35), .limit = 3},
        {.start = second(13), .end = second(19)},
        {.start = second(10), .end = second(5)},
        {.start = second(10'000'000'000)},
        {.end = second(-10'000'000'000)},
    };
    for (const EventSelection& selection : selections) {
        const std::string expected =
            json::to_text(must(store.get_events("b", selection)), serialize_event_list);
        const EventsText small = events_json_of(store, selection);
        EXPECT_EQ(small.text, expected);
        EXPECT_FALSE(small.staged);
        // Spilled into a file before the first event, and after one or two.
        for (const std::size_t memory_bytes : {std::size_t{0}, std::size_t{100}}) {
            // Only the text is compared, since a short result such as `[]` stays within 100 bytes
            // and needs no file.
            EXPECT_EQ(events_json_of(store, selection, memory_bytes).text, expected) << memory_bytes;
        }
    }
}

TEST(EventsJson, NeedsATemporaryFileOnlyOnceTheTextOutgrowsMemory) {
    const DatabaseFile database;
    database.create({bucket_with("b", bulky_events(50))});
    const auto store = database.open();
    const std::string all = json::to_text(must(store.get_events("b")), serialize_event_list);

    // Declared after the expected text has been read, and in force to the end of the test. The
    // default limit must work without the folder; half the size of the text forces a file, whose
    // creation then fails.
    const NoTemporaryFolder none;
    EXPECT_EQ(events_json_of(store, {}).text, all);
    EXPECT_THAT(error_of(store.write_events_json("b", {}, all.size() / 2)).text,
                StartsWith("Failed to create staging file: "));
}

// A read that stops part way gives no list that looks whole, whether the text was still in memory or not.
TEST(EventsJson, FailsWhereTheReadFailsPartWay) {
    const DatabaseFile database;
    database.create({bucket_with("b", bulky_events(500))});
    database.damage_events();
    const auto store = spawn_datastore_worker(DatastoreOpenMode::ReadOnly, database.path());

    const std::string failure = error_of(store.get_events("b")).text;
    EXPECT_EQ(failure, "Failed to read events in bucket b: database disk image is malformed");
    // With the default limit the text may still be in memory when the read fails; with 0 it is
    // already in a file. The error must be the same as that of `get_events`.
    for (const std::size_t memory_bytes : {kEventsInMemoryBytes, std::size_t{0}}) {
        EXPECT_EQ(error_of(store.write_events_json("b", {}, memory_bytes)).text, failure);
    }
}

TEST(CsvExport, HasAColumnForEachKeyOfTheSelectedEvents) {
    const auto store = memory_store(
        {bucket_with("b", R"(0..90.5 {"app":"vim","id":7} | 100..110 {"title":"t","data.id":null})")});
    // The newest event comes first, so its keys lead the columns. `id` clashes with the fixed
    // column and then with the key `data.id`, and ends as `data.data.id`. The null is written out,
    // while keys that an event lacks leave empty fields.
    EXPECT_EQ(csv_of(store),
              "id,timestamp,duration,data.id,title,app,data.data.id\r\n"
              "2,1970-01-01T00:01:40+00:00,10.000000000,null,t,,\r\n"
              "1,1970-01-01T00:00:00+00:00,90.500000000,,,vim,7\r\n");
    // The event 100..110 is cut at 105 and lasts 5 s. `app` and `id` get no column, as the event
    // that has them is not selected.
    EXPECT_EQ(csv_of(store, {.start = second(60), .end = second(105), .limit = 1}),
              "id,timestamp,duration,data.id,title\r\n2,1970-01-01T00:01:40+00:00,5.000000000,null,t\r\n");
    EXPECT_EQ(csv_of(store, {second(6), second(5)}), "id,timestamp,duration\r\n");
}

TEST(CsvExport, NoValueBreaksItsFieldOrRunsAsAFormula) {
    // Each pair is a JSON value and the field it must give. Blanks alone and an `=` inside the
    // text stay as they are; the number -5 gets an apostrophe like any text.
    const std::pair<const char*, const char*> cases[] = {
        {R"x("=SUM(A1)")x", "'=SUM(A1)"}, {R"(" \t@x")", "' \t@x"},   {"-5", "'-5"},
        {R"("+a,b")", R"("'+a,b")"},      {R"("a\"b")", R"("a""b")"}, {R"("a\nb")", "\"a\nb\""},
        {"[1,2.0]", R"("[1,2.0]")"},      {R"("  ")", "  "},          {R"("a=b")", "a=b"},
    };
    for (const auto& [value, field] : cases) {
        // The key `=k` and the negative duration, 1.5 - 2 = -0.5 s, go through the same escaping,
        // so the header and the duration field carry an apostrophe too.
        EXPECT_EQ(csv_of(memory_store({bucket_with("b", fmt::format(R"(2..1.5 {{"=k":{}}})", value))})),
                  fmt::format("id,timestamp,duration,'=k\r\n1,1970-01-01T00:00:02+00:00,'-0.500000000,{}\r\n",
                              field));
    }
}

TEST(CsvExport, MoreThan32KeysShareOneColumn) {
    const auto store = memory_store({bucket_with("b")});
    // Each event brings a key of its own. The newest 32 have k33 down to k2, which still fit in
    // columns; k1 is the 33rd key and moves all data into one column.
    for (int i = 1; i <= 33; ++i)
        must(store.insert_events("b", events_from(fmt::format(R"({0}..{0} {{"k{0}":1}})", i))));
    EXPECT_THAT(csv_of(store, {.limit = 32}), HasSubstr(",k3,k2\r\n"));
    EXPECT_THAT(csv_of(store), StartsWith("id,timestamp,duration,data\r\n"
                                          R"(33,1970-01-01T00:00:33+00:00,0.000000000,"{""k33"":1}")"));
}

}  // namespace
}  // namespace hl::datastore
