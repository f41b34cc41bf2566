/*
 * Writes a value in three forms: as JSON text into a writer, as a `json::Value`, and as text for
 * messages. All three recurse through lists and dictionaries, so the stack they use grows with the
 * depth of the value. They differ in what they accept: the writer stops at a function, the
 * conversion also refuses events and dictionaries, and the text form takes every kind.
 */
#include "hl-query/value.h"

#include <cmath>
#include <new>

#include "hl-base/number.h"
#include "hl-base/text.h"

namespace hl::query {
namespace {

// False at the first function.
bool write(json::Writer& out, const QueryValue& value) {
    switch (value.kind()) {
        case ValueKind::None: out.begin_array().end_array(); break;
        case ValueKind::Bool: out.value(*value.as_bool()); break;
        case ValueKind::Number: out.value(*value.as_number()); break;
        case ValueKind::String: out.value(*value.as_string()); break;
        case ValueKind::Event: serialize_event(out, *value.as_event()); break;
        case ValueKind::List:
            out.begin_array();
            for (const Event& event : value.as_list()->events()) serialize_event(out, event);
            for (const QueryValue& item : value.as_list()->others()) {
                // Returns with the brackets still open, so a failure leaves incomplete JSON in the
                // writer.
                if (!write(out, item)) return false;
            }
            out.end_array();
            break;
        case ValueKind::Dict:
            out.begin_object();
            for (const auto& [key, item] : *value.as_dict()) {
                // `key` writes the name and returns the writer, so the value lands right behind
                // its key.
                if (!write(out.key(key), item)) return false;
            }
            out.end_object();
            break;
        case ValueKind::Function: return false;
    }
    return true;
}

// Declared ahead because the overloads for lists and dictionaries call it for their items, and it
// calls them in turn.
void append_debug(std::string& out, const QueryValue& value);

void append_debug(std::string& out, const List& list) {
    out += '[';
    // Indexing runs over events and other items alike and wraps each event in a value, so both
    // print with their kind.
    for (std::size_t i = 0; i < list.size(); ++i) append_debug(out.append(i > 0 ? ", " : ""), list[i]);
    out += ']';
}

void append_debug(std::string& out, const Dict& dict) {
    out += '{';
    const char* separator = "";
    for (const auto& [key, value] : dict) {
        // The exchange yields the empty text the first time and a comma from then on.
        out.append(std::exchange(separator, ", ")).append(quoted_text(key)).append(": ");
        append_debug(out, value);
    }
    out += '}';
}

// Each case opens a bracket after the name of the kind, and the last line closes it for all, so
// none prints as `None()`. Texts are inserted as they are, without quotes, unlike the keys of a
// dictionary.
void append_debug(std::string& out, const QueryValue& value) {
    switch (value.kind()) {
        case ValueKind::None: out.append("None("); break;
        case ValueKind::Bool: out.append("Bool(").append(*value.as_bool() ? "true" : "false"); break;
        case ValueKind::Number: out.append("Number(").append(format_double_plain(*value.as_number())); break;
        case ValueKind::String: out.append("String(").append(*value.as_string()); break;
        case ValueKind::Event: out.append("Event(").append(debug_text(*value.as_event())); break;
        case ValueKind::List: append_debug(out.append("List("), *value.as_list()); break;
        case ValueKind::Dict: append_debug(out.append("Dict("), *value.as_dict()); break;
        case ValueKind::Function: out.append("Function(").append(value.as_function()->name); break;
    }
    out += ')';
}

}  // namespace

Result<> serialize_query_value(json::Writer& out, const QueryValue& value) {
    // The output grows with the value, so running out of memory is turned into an ordinary
    // failure. Other exceptions pass through.
    try {
        if (write(out, value)) return {};
        return fail("Query function was unevaluated and was attempted to be serialized, panic!");
    } catch (const std::bad_alloc&) {
        return fail("Not enough memory to write the result of the query");
    }
}

// Each kind that converts returns early, and whatever is left falls to the failure at the end, a
// NaN or an infinity included. None becomes a default `json::Value` here, not the empty array that
// `write` produces.
QueryResult<json::Value> query_value_to_json(const QueryValue& value) {
    if (value.kind() == ValueKind::None) return json::Value();
    if (const bool* flag = value.as_bool()) return json::Value(*flag);
    if (const double* number = value.as_number(); number != nullptr && std::isfinite(*number)) {
        return json::Value(*number);
    }
    if (const std::string* text = value.as_string()) return json::Value(*text);
    if (const List* list = value.as_list()) {
        json::Array items;
        for (std::size_t i = 0; i < list->size(); ++i) {
            // The slot is made first and then filled by the recursive call. One item that cannot
            // be converted fails the whole list, and the message shows that item: for a list of 1
            // and a dictionary, only the dictionary.
            HL_TRY_ASSIGN(items.emplace_back(), query_value_to_json((*list)[i]));
        }
        return json::Value(std::move(items));
    }
    return failure(FailureKind::InvalidFunctionParameters,
                   "Query support for parsing values is limited, does not support parsing {}",
                   query_value_debug(value));
}

std::string query_value_debug(const QueryValue& value) {
    std::string text;
    append_debug(text, value);
    return text;
}

// Calls the list overload directly, which leaves out the surrounding `List(` and `)`.
std::string query_value_debug(const List& list) {
    std::string text;
    append_debug(text, list);
    return text;
}

}  // namespace hl::query
