#pragma once

#include <fmt/core.h>

#include <string>
#include <utility>

#include "hl-base/result.h"

namespace hl::query {

// Why a program stopped. The first failure ends the run.
struct QueryFailure {
    enum class Kind {
        ParsingError,
        EmptyQuery,  // has no message
        VariableNotDefined,
        MathError,
        InvalidType,
        InvalidFunctionParameters,
        TimeIntervalError,
        BucketNotFound,
        BucketQueryError,
        RegexCompileError,
        TimeBudgetExceeded,
    };

    Kind kind;
    std::string message;
};

using FailureKind = QueryFailure::Kind;

// As clients see it: `MathError("Tried to divide by zero!")`.
[[nodiscard]] std::string query_failure_display(const QueryFailure& failure);

template <class T = void>
using QueryResult = Result<T, QueryFailure>;

// `return failure(FailureKind::BucketNotFound, "Failed to find bucket '{}'", id);`
template <class... Args>
[[nodiscard]] tl::unexpected<QueryFailure> failure(FailureKind kind, fmt::format_string<Args...> format,
                                                   Args&&... args) {
    return fail(QueryFailure{kind, fmt::format(format, std::forward<Args>(args)...)});
}

}  // namespace hl::query

template <>
struct fmt::formatter<hl::query::QueryFailure> : fmt::formatter<fmt::string_view> {
    fmt::format_context::iterator format(const hl::query::QueryFailure& failure,
                                         fmt::format_context& context) const;
};
