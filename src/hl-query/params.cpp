/*
 * Checks the arguments of built-in functions and converts them from query values to C++ types.
 * Each conversion tests the kind by asking the value for a pointer, and a null pointer leads to
 * the shared `wrong_type` failure, which quotes the offending value.
 */
#include "hl-query/params.h"

namespace hl::query {
namespace {

auto wrong_type(std::string_view expectation, const QueryValue& value) {
    return invalid_parameters("Expected function parameter of type {} {}", expectation,
                              query_value_debug(value));
}

}  // namespace

QueryResult<> expect_arguments(const Call& call, std::size_t count, std::size_t optional) {
    const std::size_t given = call.arguments.size();
    // `optional` is added to the left side because the sizes are unsigned, where a subtraction
    // could wrap. With a count of 3 and 1 optional, 2 and 3 arguments pass, while 1 fails because
    // 1 + 1 is below 3.
    if (given <= count && given + optional >= count) return {};
    return invalid_parameters("Expected {} parameters in function, got {}", count, given);
}

QueryResult<std::string> param_to_string(const QueryValue& value) {
    if (const std::string* text = value.as_string()) return *text;
    return wrong_type("String, list contains", value);
}

QueryResult<double> param_to_number(const QueryValue& value) {
    if (const double* number = value.as_number()) return *number;
    return wrong_type("Number, got", value);
}

QueryResult<const List*> param_to_list(const QueryValue& value) {
    if (const List* list = value.as_list()) return list;
    return wrong_type("List, got", value);
}

QueryResult<std::span<const Event>> param_to_event_view(const QueryValue& value) {
    HL_TRY_ASSIGN(const List* list, param_to_list(value));
    if (list->others().empty()) return list->events();
    return wrong_type("List of Events, list contains", list->others().front());
}

QueryResult<std::vector<Event>> param_to_event_list(QueryValue&& value) {
    // The view serves only as a check and is dropped. It must come before the move, so that a list
    // with other items is refused while the value is still whole.
    HL_TRY(param_to_event_view(value));
    return std::move(value).take_list().take_events();
}

QueryResult<std::vector<std::string>> param_to_string_list(const QueryValue& value) {
    return param_to_list_of<std::string>(value, param_to_string);
}

QueryResult<std::vector<json::Value>> param_to_json_values(const QueryValue& value) {
    return param_to_list_of<json::Value>(value, query_value_to_json);
}

}  // namespace hl::query
