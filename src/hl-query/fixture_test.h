/*
 * Gives each query test a small in-memory datastore and turns the outcome of a program into one
 * string to compare. `SetUp` fills buckets "a" and "b"; the `expect_` helpers pass their programs
 * to `answer`, which calls `run` and prints either the value or the failure. GoogleTest builds a
 * new fixture for each test, so buckets added in one are not seen by another.
 */
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "hl-datastore/datastore.h"
#include "hl-query/query.h"
#include "hl-transform/notation_test.h"

namespace hl::query {

// Runs programs over the first hour of 1970 against a datastore of its own.
class QueryTest : public testing::Test {
protected:
    using Cases = std::initializer_list<std::pair<std::string, std::string>>;

    void add_bucket(const std::string& id, std::string_view events, std::string hostname = "desk") {
        test::must(datastore_.create_bucket({.id = id, ._type = "test", .hostname = std::move(hostname)}));
        test::must(datastore_.insert_events(id, test::events_from(events)));
    }

    QueryResult<QueryOutcome> run(std::string text, Deadline deadline = {}) {
        QuerySource source(std::move(text));
        return run_query(source, period_, datastore_, deadline);
    }

    // A list of events in the short notation and without ids, any other value as JSON, or else the failure.
    std::string answer(std::string text, Deadline deadline = {}) {
        const auto outcome = run(std::move(text), deadline);
        if (!outcome) return query_failure_display(outcome.error());
        // An empty list goes on to the JSON branch and prints as [], and so does a list that holds
        // anything besides events.
        if (const List* list = outcome->value.as_list(); list && list->size() > 0 && list->others().empty()) {
            // The outcome is const, so the events are taken out of a copy of the list.
            std::vector<Event> events = List(*list).take_events();
            for (Event& event : events) event.id.reset();
            return test::notation(events);
        }
        std::string json;
        json::Writer out(json);
        const auto written = serialize_query_value(out, outcome->value);
        return written ? json : written.error();
    }

    void expect_answers(Cases programs) {
        for (const auto& [program, expected] : programs) EXPECT_EQ(answer(program), expected) << program;
    }

    // Each expression may use the events of the buckets "a" and "b" by those names.
    void expect_values(Cases expressions) {
        for (const auto& [expression, expected] : expressions) {
            EXPECT_EQ(answer(returning(expression)), expected) << expression;
        }
    }

    void expect_failures(FailureKind kind, Cases expressions) {
        for (const auto& [expression, message] : expressions) {
            EXPECT_EQ(answer(returning(expression)), query_failure_display({kind, message})) << expression;
        }
    }

    // Both buckets exist before the test body runs, so a test that lists or searches buckets meets
    // them too.
    void SetUp() override {
        add_bucket("a", "0..2 x | 6..7 x | 13..16 y");
        add_bucket("b", R"(1..14 {"n":1.0,"url":"example.org"})");
    }

    const TimeInterval period_{Timestamp(), Timestamp::from_unix_seconds(3600)};
    const datastore::DatastoreHandle datastore_ =
        spawn_datastore_worker(datastore::DatastoreOpenMode::Memory);

private:
    static std::string returning(const std::string& expression) {
        // Both buckets are read even if the expression uses neither. Were one of these reads to
        // fail, that failure would be the answer, so a test that closes the datastore has to call
        // `answer` itself.
        return R"(a = query_bucket("a"); b = query_bucket("b"); return )" + expression + ";";
    }
};

}  // namespace hl::query
