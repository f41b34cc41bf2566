// Checks and conversions of a built-in's arguments, so that all report a wrong one in the same words.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hl-query/environment.h"

namespace hl::query {

template <class... Args>
[[nodiscard]] auto invalid_parameters(fmt::format_string<Args...> format, Args&&... args) {
    return failure(FailureKind::InvalidFunctionParameters, format, std::forward<Args>(args)...);
}

// The last `optional` of the `count` arguments may be missing.
[[nodiscard]] QueryResult<> expect_arguments(const Call& call, std::size_t count, std::size_t optional = 0);

[[nodiscard]] QueryResult<std::string> param_to_string(const QueryValue& value);
[[nodiscard]] QueryResult<double> param_to_number(const QueryValue& value);
[[nodiscard]] QueryResult<const List*> param_to_list(const QueryValue& value);

// For a transform that only reads: the events stay the value's.
[[nodiscard]] QueryResult<std::span<const Event>> param_to_event_view(const QueryValue& value);
// For one that works in place: the events are copied only when another value shares them.
[[nodiscard]] QueryResult<std::vector<Event>> param_to_event_list(QueryValue&& value);

// Each item through `convert`, up to the first that fails.
template <class T, class Convert>
[[nodiscard]] QueryResult<std::vector<T>> param_to_list_of(const QueryValue& value, Convert convert) {
    HL_TRY_ASSIGN(const List* list, param_to_list(value));
    std::vector<T> items;
    for (std::size_t i = 0; i < list->size(); ++i) {
        HL_TRY_ASSIGN(items.emplace_back(), convert((*list)[i]));
    }
    return items;
}

[[nodiscard]] QueryResult<std::vector<std::string>> param_to_string_list(const QueryValue& value);
[[nodiscard]] QueryResult<std::vector<json::Value>> param_to_json_values(const QueryValue& value);

}  // namespace hl::query
