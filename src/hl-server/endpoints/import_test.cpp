/*
 * Tests the import routes from outside: documents go to a test server over its API, and the
 * answers and the store's contents are compared with what is expected. Events are written in a
 * short notation, so "#1 10..20 a" is the event with id 1 from 10 to 20 with the data a, and " | "
 * separates several. Stored events are listed with the latest start first. Many cases post the
 * same document twice, because a repeated import must leave the store as it was.
 */
#include <array>
#include <barrier>
#include <thread>

#include "hl-server/endpoints/fixture_test.h"

namespace hl::server {
namespace {

// Builds one member of the "buckets" object. An empty id leaves the "id" field out altogether,
// which makes the import fall back on the key.
std::string entry(std::string_view key, std::string_view id, std::string_view events) {
    return fmt::format(R"("{}":{{{}"type":"t","client":"c","hostname":"h","events":{}}})", key,
                       id.empty() ? "" : fmt::format(R"("id":"{}",)", id), events);
}

std::string document(const std::vector<std::string>& entries) {
    return fmt::format(R"({{"buckets":{{{}}}}})", fmt::join(entries, ","));
}

std::string document_of_b(std::string_view events) {
    return document({entry("b", "b", events_json(events))});
}

// The default end completes the closing boundary "--x--". An empty one leaves the form
// unterminated.
std::string post_form(const TestServer& server, std::string_view field, std::string_view content,
                      std::string_view end = "--") {
    return server.post("/import",
                       fmt::format("--x\r\nContent-Disposition: form-data; name=\"{}\"\r\n\r\n{}\r\n--x{}",
                                   field, content, end),
                       "multipart/form-data; boundary=x");
}

TEST(Import, CreatesBucketsUnderTheirIdOrElseTheirKeyWithNewEventIds) {
    const TestServer server;
    // In bucket a, null and 5 are valid JSON but no events, so they are dropped without failing
    // the import. The remaining event arrives as #70 and is stored as #1, since a new bucket gives
    // out its own ids. Bucket c shows that an id wins over the key.
    EXPECT_EQ(
        server.post("/import/", document({entry("a", "", "[null,5," + event_json("#70 0..1 a") + "]"),
                                          entry("b", "", events_json("2..3 b")), entry("c", "named", "[]")})),
        "200");
    EXPECT_THAT(bucket_ids(server.store()), testing::ElementsAre("a", "b", "named"));
    EXPECT_EQ(events_in(server.store(), "a"), "#1 0..1 a");
    EXPECT_EQ(server.post("/import", document({entry("", "", "[]")})),
              "400 Failed to import bucket: it has no id");
}

TEST(Import, MergesOnlyWhatAnExistingBucketLacks) {
    // The bucket holds "#1 10..20 a". An import with the same id and start replaces it when it is
    // longer (10..25) or has other data (edited), but 10..15 with the same data counts as an
    // earlier state and is skipped. With another start, 12..14, the id is dropped and the event
    // becomes #2. The two equal events in the last case are both stored, because each is compared
    // with the bucket and not with the other; in the second round both are found there.
    const std::pair<std::string, std::string> cases[] = {
        {"", "#1 10..20 a"},
        {"#9 10..20 a", "#1 10..20 a"},
        {"#1 10..15 a", "#1 10..20 a"},
        {"#1 10..25 a", "#1 10..25 a"},
        {"#1 10..15 edited", "#1 10..15 edited"},
        {"#1 12..14 a", "#2 12..14 a | #1 10..20 a"},
        {"#9 0..1 b | 0..1 b", "#1 10..20 a | #2 0..1 b | #3 0..1 b"},
    };
    for (const auto& [imported, stored] : cases) {
        const TestServer server(memory_store({bucket_with("b", "10..20 a")}));
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(server.post("/import", document_of_b(imported)), "200");
            EXPECT_EQ(events_in(server.store(), "b"), stored) << imported;
        }
    }
}

// It ends before it begins, and so before the span of an import that begins where it does.
TEST(Import, ReplacesAStoredEventOfNegativeLengthByItsIdAndStart) {
    // The stored event has a duration of -30. Ends at 100, 45 and 20 give 60, 5 and -20, all
    // greater, so the import replaces it. An end at 0 gives -40 with the same data, which is taken
    // for an earlier state, and the stored event stays. A start at 50 makes it a new event.
    const std::pair<std::string, std::string> cases[] = {
        {"#1 40..100 b", "#1 40..100 b"},
        {"#1 40..45 a", "#1 40..45 a"},
        {"#1 40..20 a", "#1 40..20 a"},
        {"#1 40..0 a", "#1 40..10 a"},
        {"#1 50..60 b", "#2 50..60 b | #1 40..10 a"},
    };
    for (const auto& [imported, stored] : cases) {
        const TestServer server(memory_store({bucket_with("b", "40..10 a")}));
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(server.post("/import", document_of_b(imported)), "200");
            EXPECT_EQ(events_in(server.store(), "b"), stored) << imported;
        }
    }
}

TEST(Import, ImportsAtOnceLeaveWhatTheyWouldLeaveOneAfterAnother) {
    std::string fifty = "0..1 e0";
    for (int i = 1; i < 50; ++i) fifty += fmt::format(" | {}..{} e{}", 2 * i, 2 * i + 1, i);
    const std::string events = events_json(fifty);
    constexpr std::size_t kImports = 3;
    const TestServer server;
    // The race needs no luck to show in one of several rounds.
    for (int round = 0; round < 10; ++round) {
        const std::string id = fmt::format("b{}", round);
        // The bucket exists beforehand, so that all three imports take the merging path. Its one
        // event lies outside the span of the imported ones, which ends at 99.
        must(server.store().create_bucket(bucket_with(id, "1000..1001 stored")));
        const std::string text = document({entry(id, id, events)});
        std::barrier start(kImports);
        std::array<std::string, kImports> answers;
        {
            // The inner block joins the threads at its end, so the answers are complete before
            // they are read. Each thread writes only its own slot.
            std::array<std::jthread, kImports> imports;
            for (std::size_t i = 0; i < kImports; ++i) {
                imports[i] = std::jthread([&, i] {
                    start.arrive_and_wait();
                    answers[i] = server.post("/import", text);
                });
            }
        }
        EXPECT_THAT(answers, testing::Each("200"));
        // The 50 imported events and the one stored before. Imports that each missed the others'
        // events would leave 101 or 151.
        EXPECT_EQ(must(server.store().get_event_count(id)), 51) << "round " << round;
    }
}

TEST(Import, DoesNotDoubleWhatWasRedactedOrRunsBackwards) {
    const TestServer server;
    server.post("/settings/privacy_filters",
                R"([{"enabled":true,"field":"v","pattern":"secret","action":"redact","replacement":"hidden"},
                    {"enabled":true,"field":"v","pattern":"gone","action":"drop"}])");
    // The second round meets "hidden" in the store where the document says "secret", so only the
    // previewed form of the event matches. The dropped event has no preview and is passed over.
    // The backwards one is found again because the span that is read covers both of its ends.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(server.post("/import", document_of_b("5..0 backwards | 6..7 secret | 8..9 gone")), "200");
        EXPECT_EQ(must(server.store().get_event_count("b")), 2);
    }
}

TEST(Import, StopsAtAFailureAndKeepsWhatCameBefore) {
    const std::string too_late = R"([{"timestamp":"3000-01-01T00:00:00Z","data":{}}])";
    // In the order of the keys, whatever the order of the document.
    for (const auto& entries :
         {std::vector{entry("a", "", "[]"), entry("b", "", too_late), entry("c", "", "[]")},
          std::vector{entry("c", "", "[]"), entry("b", "", too_late), entry("a", "", "[]")}}) {
        const TestServer server;
        // The event is well-formed and gets past the reader; it is the datastore that rejects it,
        // when bucket b is created. Bucket b is not left behind without its events, and c is never
        // reached.
        EXPECT_THAT(server.post("/import", document(entries)),
                    StartsWith("400 Failed to import bucket: InvalidEvent("));
        EXPECT_THAT(bucket_ids(server.store()), testing::ElementsAre("a"));
    }
}

TEST(Import, ABucketOfTheWrongShapeRefusesTheWholeDocument) {
    const TestServer server;
    // These lack the type, lack the client, or have data that is no object. Bucket a sorts before
    // z, so it would be in the store if the document were imported while it was still being read.
    for (const char* bad : {R"("z":{"client":"c","hostname":"h"})", R"("z":{"type":"t","hostname":"h"})",
                            R"("z":{"type":"t","client":"c","hostname":"h","data":5})"}) {
        EXPECT_THAT(server.post("/import", document({entry("a", "", events_json("0..1 a")), bad})),
                    StartsWith("422 Unprocessable Entity: parse error: "))
            << bad;
    }
    EXPECT_THAT(bucket_ids(server.store()), testing::IsEmpty());
}

TEST(Import, AnElementThatIsNotJsonFailsTheWholeDocumentWithTheReadersError) {
    const std::string around[] = {event_json("0..1 a"), event_json("2..3 b")};
    const std::string nested = std::string(130, '[') + "1" + std::string(130, ']');
    std::vector<std::string> lists = {fmt::format("[{},]", around[0])};
    // Unlike null or 5 in a list, these break the JSON itself. The nested value has balanced
    // brackets and is refused all the same, at 130 levels.
    for (const std::string_view bad : {R"({"a":1,})", "01", "1e", "", R"({"a":1 "b":2})", nested.c_str()}) {
        lists.push_back(fmt::format("[{}, {}, {}]", around[0], bad, around[1]));
    }
    for (const std::string& list : lists) {
        const TestServer server;
        const std::string text = document({entry("a", "a", events_json("0..1 a")), entry("b", "b", list)});
        // The JSON route passes the reader's error on to the client, while the form route answers
        // with the bare status and leaves the reason to the log.
        EXPECT_EQ(server.post("/import", text),
                  "400 Bad Request: parse error: " + test::error_of(json::parse(text)).text());
        EXPECT_EQ(post_form(server, "buckets", text), "422 Unprocessable Entity");
        EXPECT_THAT(bucket_ids(server.store()), testing::IsEmpty()) << list;
    }
}

TEST(Import, TakesTheDocumentFromAForm) {
    const TestServer server;
    // The field name is compared up to its first "." or "[", so "buckets.json" matches and
    // "bucketsful" does not. The single event #1 at the end also shows that the refused forms
    // stored nothing.
    EXPECT_EQ(post_form(server, "bucketsful", document_of_b("0..1 a")), "422 Unprocessable Entity");
    EXPECT_EQ(post_form(server, "buckets", "{"), "422 Unprocessable Entity");
    EXPECT_EQ(post_form(server, "buckets", document_of_b("0..1 a"), ""), "400 Bad Request");
    EXPECT_EQ(post_form(server, "buckets.json", document_of_b("2..3 b")), "200");
    EXPECT_EQ(events_in(server.store(), "b"), "#1 2..3 b");
}

}  // namespace
}  // namespace hl::server
