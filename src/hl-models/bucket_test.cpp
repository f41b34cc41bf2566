/*
 * Reads small bucket documents and checks the result, the error or the JSON written back. A helper
 * puts a given event list into an otherwise valid bucket, so that a failure can only come from the
 * list. The cases separate elements that are JSON but no event, which are set aside, from text
 * that is not JSON, which fails the whole bucket.
 */
#include "hl-models/bucket.h"

#include "support/results.h"

namespace hl {
namespace {

using test::error_of;
using test::must;

// The text before the list is 49 characters long, so the list starts at column 50; the columns
// expected below depend on that.
std::string bucket_with_events(std::string_view events) {
    return fmt::format(R"({{"type":"t","client":"c","hostname":"h","events":{}}})", events);
}

TEST(Bucket, IsWrittenWithEveryKeyAndNeverReadsItsMetadata) {
    // The number given as metadata would be refused if the key were read.
    const Bucket bucket = must(read_bucket_json(R"({"type":"t","client":"c","hostname":"h","metadata":5})"));
    constexpr std::string_view kWritten =
        R"({"id":"","type":"t","client":"c","hostname":"h","created":null,"data":{},)"
        R"("metadata":{"start":null,"end":null},"events":null,"last_updated":null})";
    EXPECT_EQ(json::to_text(bucket, serialize_bucket), kWritten);
    EXPECT_EQ(bucket_to_json_value(bucket), test::parsed(kWritten));
}

TEST(Bucket, RefusalsNameTheFault) {
    EXPECT_EQ(error_of(read_bucket_json(R"({"type":"t"})")).message, "missing field `client`");
    // Five elements are given but six are counted: `data` may be left out, and the lack shows only
    // at `events`.
    EXPECT_EQ(error_of(read_bucket_json(R"(["i","t","c","h",null])")).message,
              "invalid length 6, expected struct Bucket with 8 elements");
    EXPECT_EQ(error_of(read_bucket_json(bucket_with_events("{}"))).message,
              "invalid type: map, expected a sequence");
    EXPECT_EQ(error_of(read_buckets_export_json("[]")).message,
              "invalid length 0, expected struct BucketsExport with 1 element");
}

TEST(Bucket, ElementsThatAreNoEventsAreSetAside) {
    // The last element has two timestamps: the direct reading refuses it, but the detour through a
    // value keeps the later one, so it counts as parsed.
    const Bucket bucket = must(read_bucket_json(bucket_with_events(R"([
        {"timestamp":"2024-01-01T00:00:00Z","data":{}}, null, {"data":{}}, 5,
        {"timestamp":"never","timestamp":"2024-01-02T00:00:00Z","data":{}}])")));

    ASSERT_TRUE(bucket.events);
    EXPECT_THAT(bucket.events->parsed,
                ::testing::ElementsAre(Event{.timestamp = test::at("2024-01-01T00:00:00Z")},
                                       Event{.timestamp = test::at("2024-01-02T00:00:00Z")}));
    EXPECT_EQ(json::to_text(bucket.events->unparsed), R"([{"data":{}},5])");
    EXPECT_EQ(bucket.events->not_present, 1U);
    EXPECT_EQ(bucket_to_json_value(bucket), test::parsed(json::to_text(bucket, serialize_bucket)));
}

TEST(Bucket, AnElementThatIsNotJsonFailsTheBucketWithTheReadersErrorReportedOnce) {
    constexpr std::string_view kEvent = R"({"timestamp":"2024-01-01T00:00:00Z","data":{}})";
    // The event is 46 characters long and fills columns 51 to 96. In the second case the 0 is at
    // column 99 and the fault at the 1 after it. In the last, the 126th bracket stands at column
    // 224; with the object and the list around it, it would open level 128.
    const std::pair<std::string, std::string_view> cases[] = {
        {fmt::format(R"([{0}, {{"a":1,}}, {0}])", kEvent), "trailing comma at line 1 column 106"},
        {fmt::format("[{0}, 01, {0}]", kEvent), "invalid number at line 1 column 100"},
        {fmt::format("[{0}, 1e, {0}]", kEvent), "invalid number at line 1 column 101"},
        {fmt::format("[{0},, {0}]", kEvent), "expected value at line 1 column 98"},
        {fmt::format(R"([{0}, {{"a":1 "b":2}}, {0}])", kEvent), "expected `,` or `}` at line 1 column 106"},
        {fmt::format("[{0}, {0},  ]", kEvent), "trailing comma at line 1 column 148"},
        {fmt::format("[{0}\n, [[1e400]], {0}]", kEvent), "number out of range at line 2 column 9"},
        {R"([{"data":nope}])", "expected ident at line 1 column 60"},
        // The limit, and not where the reading would have stopped after it.
        {fmt::format("[{0}, {1}1]]", kEvent, std::string(130, '[')),
         "recursion limit exceeded at line 1 column 224"},
    };
    for (const auto& [events, reason] : cases) {
        const std::string text = bucket_with_events(events);
        ::testing::internal::CaptureStdout();
        const auto result = read_bucket_json(text);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  fmt::format("Failed to parse event because '{}', the event will be discarded\n", reason))
            << events;
        EXPECT_EQ(error_of(result).text(), reason) << events;
        EXPECT_EQ(error_of(result).cause, json::Error::Cause::Malformed) << events;
        // A plain parse stops at the same place, so trying an element twice does not shift the
        // reported position.
        EXPECT_EQ(error_of(json::parse(text)).text(), reason) << events;
    }
}

TEST(BucketsExport, TheLaterOfTwoBucketsWithOneKeyCounts) {
    // The first bucket has an empty list and the later one none, which tells replacing from
    // merging.
    const auto document = must(read_buckets_export_json(
        fmt::format(R"({{"buckets":{{"a":{},"a":{{"type":"later","client":"c","hostname":"h"}}}}}})",
                    bucket_with_events("[]"))));
    EXPECT_EQ(document.buckets.at("a")._type, "later");
    EXPECT_FALSE(document.buckets.at("a").events);
}

}  // namespace
}  // namespace hl
