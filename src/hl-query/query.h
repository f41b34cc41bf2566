// Runs programs of the query language (docs/query-language.md) against the datastore.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hl-models/time_interval.h"
#include "hl-query/failure.h"
#include "hl-query/value.h"

namespace hl::datastore {
class DatastoreHandle;
}

namespace hl::query {

struct Program;
class PeriodMemory;

// None for a run without a time limit. It is looked at between statements only.
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// The text of a program, parsed when it is first run and not again for further periods. For one thread at a
// time.
class QuerySource {
public:
    // With more than one period to run for, each run leaves the data that it read, and what it categorised,
    // to the runs after it; they answer as they would alone.
    explicit QuerySource(std::string text, std::size_t periods = 1);

    [[nodiscard]] const std::string& text() const { return text_; }

    // Logs a syntax error, and gives it as `ParsingError`.
    [[nodiscard]] QueryResult<const Program*> program();

    // Null when there is only one period.
    [[nodiscard]] PeriodMemory* memory() const { return memory_.get(); }

private:
    std::string text_;
    std::shared_ptr<const Program> program_;
    std::shared_ptr<PeriodMemory> memory_;
};

struct QueryOutcome {
    QueryValue value;                 // what the program left in RETURN
    std::vector<TimeInterval> reads;  // one for each call of `query_bucket`

    // A program can assign TIMEINTERVAL. Its value then depends on events outside the period that it ran for.
    [[nodiscard]] bool read_other_than(const TimeInterval& period) const;
};

// Runs the program for one period on the calling thread, which blocks while the datastore reads. No program
// can exhaust the stack, and a failed allocation is a failure like any other.
[[nodiscard]] QueryResult<QueryOutcome> run_query(QuerySource& source, const TimeInterval& period,
                                                  const datastore::DatastoreHandle& datastore,
                                                  Deadline deadline = {});

}  // namespace hl::query
