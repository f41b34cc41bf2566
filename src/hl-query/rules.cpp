/*
 * Turns the rules argument of a query call into the rule objects that the transforms take. The two
 * functions at the end hand an entry reader to `param_to_list_of`; the reader picks the two items
 * of an entry with `entry_item` and passes the second to `parse_classify_rule`, which chooses by
 * its `type`. A failed step returns from the reader at once through the `HL_TRY_ASSIGN` macros, so
 * when an entry has several mistakes, the order of the steps decides which one is reported.
 */
#include "hl-query/rules.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "hl-query/params.h"

namespace hl::query {
namespace {

using transform::CategoryRule;
using transform::ClassifyRule;
using transform::TagRule;

// Null when there is no such entry, or `rule` is no dictionary.
const QueryValue* field(const QueryValue& rule, std::string_view key) {
    const Dict* dict = rule.as_dict();
    if (dict == nullptr) return nullptr;
    const auto entry = dict->find(key);
    return entry != dict->end() ? &entry->second : nullptr;
}

// A missing field is nullopt and no error, which keeps it distinct from a list that is present.
QueryResult<std::optional<std::vector<std::string>>> read_select_keys(const QueryValue& rule) {
    const QueryValue* keys = field(rule, "select_keys");
    if (keys == nullptr) return std::nullopt;
    if (keys->as_list() == nullptr) {
        return invalid_parameters("the select_keys field of the regex rule is not a list");
    }
    auto texts = param_to_string_list(*keys);
    // The reader's own error is dropped for one that names the field.
    if (!texts) {
        return invalid_parameters("the select_keys field of the regex rule must contain only strings");
    }
    return std::move(*texts);
}

QueryResult<ClassifyRule> parse_regex_rule(const QueryValue& rule) {
    const QueryValue* regex = field(rule, "regex");
    if (regex == nullptr) return invalid_parameters("regex rule is missing the 'regex' field");
    const std::string* pattern = regex->as_string();
    if (pattern == nullptr) return invalid_parameters("the regex field of the regex rule is not a string");

    // A missing field counts as false, but one of another kind is an error and is not read as
    // false. This check also lets the call below dereference `as_bool()` without meeting null.
    const QueryValue* ignore_case = field(rule, "ignore_case");
    if (ignore_case != nullptr && ignore_case->as_bool() == nullptr) {
        return invalid_parameters("the ignore_case field of the regex rule is not a bool");
    }
    HL_TRY_ASSIGN(auto select_keys, read_select_keys(rule));

    auto compiled = transform::new_regex_rule(*pattern, ignore_case != nullptr && *ignore_case->as_bool(),
                                              std::move(select_keys));
    if (compiled) return std::move(*compiled);
    // The last quote is never closed; clients know the message in this form.
    return failure(FailureKind::RegexCompileError, "Failed to compile regex string '{}': '{}", *pattern,
                   compiled.error());
}

// `field` gives null both for a missing entry and for a value that is no dictionary. Without the
// first check, a plain number would be reported as a rule without a type.
QueryResult<ClassifyRule> parse_classify_rule(const QueryValue& rule) {
    if (rule.as_dict() == nullptr) {
        return invalid_parameters("Expected rule dict, got {}", query_value_debug(rule));
    }
    const QueryValue* type = field(rule, "type");
    if (type == nullptr) return invalid_parameters("rule does not have a type");
    const std::string* name = type->as_string();
    if (name == nullptr) return invalid_parameters("rule type is not a string");
    if (*name == "none") return ClassifyRule();
    if (*name == "regex") return parse_regex_rule(rule);
    return invalid_parameters("Unknown rule type '{}'", *name);
}

// `weight` is read only when there is no `priority`. A `priority` of the wrong kind is an error
// and does not fall back to `weight`.
QueryResult<std::optional<std::int64_t>> read_rule_priority(const QueryValue& rule) {
    const QueryValue* value = field(rule, "priority");
    if (value == nullptr) value = field(rule, "weight");
    if (value == nullptr) return std::nullopt;

    constexpr double kLimit = 0x1p63;
    const double* number = value->as_number();
    // Must come before the test for whole numbers: infinity equals its own truncation, and NaN
    // would get the other message.
    if (number != nullptr && !std::isfinite(*number)) {
        return invalid_parameters("priority/weight must be a finite integer");
    }
    // 3.0 passes and 2.5 does not. Both ends of the range pass: -2^63 is itself an integer of 64
    // bits, while 2^63 is one too large, and casting it would be undefined, so the return below
    // replaces it.
    if (number == nullptr || std::trunc(*number) != *number || std::abs(*number) > kLimit) {
        return invalid_parameters("priority/weight must be an integer");
    }
    // The largest integer has no double of its own and reads as the limit.
    return *number == kLimit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(*number);
}

// One of the two items of an entry in a list of rules. `label` says what the first is.
QueryResult<QueryValue> entry_item(const QueryValue& entry, std::size_t index, std::string_view label) {
    // Only the asked index must exist, so items after the second are never looked at.
    const List* items = entry.as_list();
    if (items != nullptr && index < items->size()) return (*items)[index];
    return invalid_parameters("Expected function parameter of type list of ({}, rule) tuples, {} {}", label,
                              items != nullptr ? "list contains" : "got",
                              items != nullptr ? query_value_debug(*items) : query_value_debug(entry));
}

QueryResult<CategoryRule> read_category_rule(const QueryValue& entry) {
    CategoryRule result;
    HL_TRY_ASSIGN(result.category, entry_item(entry, 0, "category").and_then(param_to_string_list));
    HL_TRY_ASSIGN(const QueryValue rule, entry_item(entry, 1, "category"));
    // A rule that is no dictionary simply has no priority here; the next step is what refuses it.
    // With both a bad priority and a bad type, the priority is reported.
    HL_TRY_ASSIGN(result.priority, read_rule_priority(rule));
    HL_TRY_ASSIGN(result.rule, parse_classify_rule(rule));
    return result;
}

// Unlike a category, a tag takes no priority, so a `priority` field in its rule is not read.
QueryResult<TagRule> read_tag_rule(const QueryValue& entry) {
    TagRule result;
    HL_TRY_ASSIGN(result.tag, entry_item(entry, 0, "tag").and_then(param_to_string));
    HL_TRY_ASSIGN(result.rule, entry_item(entry, 1, "tag").and_then(parse_classify_rule));
    return result;
}

}  // namespace

QueryResult<std::vector<CategoryRule>> param_to_category_rules(const QueryValue& value) {
    return param_to_list_of<CategoryRule>(value, read_category_rule);
}

QueryResult<std::vector<TagRule>> param_to_tag_rules(const QueryValue& value) {
    return param_to_list_of<TagRule>(value, read_tag_rule);
}

}  // namespace hl::query
