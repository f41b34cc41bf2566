/*
 * Exercises how events are read from JSON and written back, and how their data is shared. Input
 * goes through a reader, and the event is then compared as text, as a JSON value and with other
 * events, while refusals are compared by message. The last two tests watch object identity: equal
 * data texts from one list or one pool must yield the same object.
 */
#include "hl-models/event.h"

#include "support/results.h"

namespace hl {
namespace {

using test::error_of;
using test::must;

// The first case drops the unknown key `other`, fills in the missing id and duration, and turns
// 01:00 at +01:00 into 00:00Z. The second gives the fields by position, rounds 1.5 ns up to 2e-9
// s, and gets the keys of its data sorted.
TEST(Event, IsWrittenWithEveryKeyWhateverFormItCameIn) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"timestamp":"2024-01-01T01:00:00+01:00","data":{},"other":[1]})",
         R"({"id":null,"timestamp":"2024-01-01T00:00:00Z","duration":0.0,"data":{}})"},
        {R"([7,"2024-01-01T00:00:00.1Z",0.0000000015,{"b":1,"a":1.0}])",
         R"({"id":7,"timestamp":"2024-01-01T00:00:00.100Z","duration":2e-9,"data":{"a":1.0,"b":1}})"},
    };
    for (const auto& [text, written] : cases) {
        const Event event = must(read_event_json(text));
        EXPECT_EQ(json::to_text(event, serialize_event), written);
        EXPECT_EQ(event_to_json_value(event), test::parsed(written));
        // Event equality ignores the id, so only the two comparisons above notice a lost one.
        EXPECT_EQ(must(event_from_json_value(test::parsed(text))), event);
    }
}

TEST(Event, RefusalsNameTheFault) {
    // The last array has two elements, yet the message says 3: the absent duration has a default,
    // so the first element really missed is `data`, at index 3.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"data":{}})", "missing field `timestamp` at line 1 column 11"},
        {R"({"timestamp":5})",
         "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column "
         "14"},
        {R"({"timestamp":"2024-01-01T00:00:00"})", "premature end of input at line 1 column 34"},
        {R"({"id":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 25"},
        {R"({"duration":null})", "invalid type: null, expected f64 at line 1 column 16"},
        {R"({"duration":1e10})",
         "duration 10000000000 s is not finite or out of range (at most ±9223372037 s) at line 1 column 17"},
        {R"({"data":[]})", "invalid type: sequence, expected a map at line 1 column 8"},
        {R"([null,"2024-01-01T00:00:00Z"])",
         "invalid length 3, expected struct Event with 4 elements at line 1 column 29"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(error_of(read_event_json(text)).text(), message);
        // Inside a list the same fault sits at another column, so only the messages without their
        // position can be equal.
        EXPECT_EQ(error_of(read_event_list_json(fmt::format("[{}]", text))).message,
                  error_of(read_event_json(text)).message);
    }
}

TEST(Event, EqualityIgnoresTheIdButNotTheKindOfANumber) {
    const Event event{.id = 1, .data = json::Object{{"n", 1}}};
    EXPECT_EQ(event, (Event{.id = 2, .data = json::Object{{"n", 1}}}));
    EXPECT_NE(event, (Event{.id = 1, .data = json::Object{{"n", 1.0}}}));
}

TEST(EventData, EqualTextsShareOneObjectThatChangesLeaveAlone) {
    const auto events = must(read_event_list_json(
        R"([[1,"2024-01-01T00:00:00Z",1,{"b":1}],[2,"2024-01-01T00:00:01Z",1,{"b":2}],[3,"2024-01-01T00:00:02Z",1,{"b":1}]])"));
    EXPECT_EQ(events[0].data.identity(), events[2].data.identity());
    EXPECT_NE(events[0].data, events[1].data);

    // The changes start from the first event, and the object is then checked through the third,
    // which shares it. A change made in place would show there.
    EXPECT_EQ(json::to_text(*events[0].data.with("c", 3).with("a", 0).with("b", 9)),
              R"({"a":0,"b":9,"c":3})");
    EXPECT_EQ(json::to_text(*events[2].data), R"({"b":1})");
}

TEST(EventData, ThePoolKeepsTextsApartAsItGrows) {
    EventDataPool pool;
    std::vector<EventData> first;
    first.reserve(1000);
    for (int n = 0; n < 1000; ++n) first.push_back(must(pool.parse(fmt::format(R"({{"n":{}}})", n))));
    // Every text is parsed again once all 1000 are in the pool. Each must lead back to the object
    // of the first pass, which must still hold its own number.
    for (std::size_t n = 0; n < first.size(); ++n) {
        EXPECT_EQ(*first[n]->find("n"), json::Value(n));
        EXPECT_EQ(must(pool.parse(fmt::format(R"({{"n":{}}})", n))).identity(), first[n].identity());
    }
    EXPECT_FALSE(pool.parse(""));
}

}  // namespace
}  // namespace hl
