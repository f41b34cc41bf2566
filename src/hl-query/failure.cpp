/*
 * Renders a failure as its kind, followed by the quoted message in parentheses, and lets fmt print
 * it in that same form.
 */
#include "hl-query/failure.h"

#include <fmt/format.h>
#include <array>
#include <string_view>

#include "hl-base/text.h"

namespace hl::query {

std::string query_failure_display(const QueryFailure& failure) {
    // Indexed by the enum's value, so the names must keep the order of `QueryFailure::Kind`. A
    // kind added there without a name here makes `at` throw std::out_of_range.
    static constexpr std::array<std::string_view, 11> kKindNames{
        "ParsingError",      "EmptyQuery",        "VariableNotDefined",
        "MathError",         "InvalidType",       "InvalidFunctionParameters",
        "TimeIntervalError", "BucketNotFound",    "BucketQueryError",
        "RegexCompileError", "TimeBudgetExceeded"};
    const std::string_view name = kKindNames.at(static_cast<std::size_t>(failure.kind));
    if (failure.kind == QueryFailure::Kind::EmptyQuery) return std::string(name);
    return fmt::format("{}({})", name, quoted_text(failure.message));
}

}  // namespace hl::query

fmt::format_context::iterator fmt::formatter<hl::query::QueryFailure>::format(
    const hl::query::QueryFailure& failure, fmt::format_context& context) const {
    return fmt::formatter<fmt::string_view>::format(query_failure_display(failure), context);
}
