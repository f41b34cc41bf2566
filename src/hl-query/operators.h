#pragma once

#include "hl-query/syntax.h"
#include "hl-query/value.h"

namespace hl::query {

// Takes `left` so that a text or list that nothing else shares grows in place.
[[nodiscard]] QueryResult<QueryValue> apply_operator(Operator op, QueryValue left, const QueryValue& right);

}  // namespace hl::query
