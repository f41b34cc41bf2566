// Reads the rules that a program gives to `categorize` and `tag`.
#pragma once

#include <vector>

#include "hl-query/value.h"
#include "hl-transform/classify.h"

namespace hl::query {

// From `[[["Work", "Mail"], {"type": "regex", "regex": "Inbox"}], …]`.
[[nodiscard]] QueryResult<std::vector<transform::CategoryRule>> param_to_category_rules(
    const QueryValue& value);

// From `[["mail", {"type": "regex", "regex": "Inbox"}], …]`.
[[nodiscard]] QueryResult<std::vector<transform::TagRule>> param_to_tag_rules(const QueryValue& value);

}  // namespace hl::query
