// What the interpreter and the built-ins share during one run.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "hl-query/query.h"
#include "hl-query/value.h"

namespace hl::query {

// One flat scope, in which no name is protected. The names are borrowed from the program and the built-ins.
using VarEnv = std::unordered_map<std::string_view, QueryValue>;

// The interval that the program holds in TIMEINTERVAL at this moment.
[[nodiscard]] QueryResult<TimeInterval> get_timeinterval(const VarEnv& variables);

// What a built-in is called with.
struct Call {
    std::vector<QueryValue> arguments;  // the built-in's own
    const VarEnv& variables;
    const datastore::DatastoreHandle& datastore;
    std::vector<TimeInterval>& reads;
    PeriodMemory* memory;  // null when the run stands alone
};

}  // namespace hl::query
