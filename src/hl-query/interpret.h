#pragma once

#include "hl-query/query.h"
#include "hl-query/syntax.h"

namespace hl::query {

// Runs the statements in a fresh environment. The program stays as it is, ready for the next period; so does
// the memory, when there is one.
[[nodiscard]] QueryResult<QueryOutcome> run_program(const Program& program, const TimeInterval& period,
                                                    const datastore::DatastoreHandle& datastore,
                                                    Deadline deadline, PeriodMemory* memory = nullptr);

}  // namespace hl::query
