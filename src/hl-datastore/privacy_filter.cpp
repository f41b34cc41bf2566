/*
 * Drops events or redacts a text field in them according to rules kept as JSON in the key-value
 * table. Text is first read into unchecked rules, then each is validated and its pattern compiled,
 * so filtering meets only complete rules. Filtering takes the rules in their order and passes the
 * data from one to the next, which lets a later rule see what an earlier one replaced. The
 * single-event call runs this directly, while the preview and the in-place filter share one
 * prepared filter for their whole list.
 */
#include "hl-datastore/privacy_filter.h"

#include <algorithm>
#include <array>

#include "hl-base/text.h"
#include "hl-datastore/key_value.h"
#include "hl-datastore/log_targets.h"
#include "hl-transform/data_memo.h"

namespace hl::datastore {
namespace {

// A rule as the setting has it, not yet validated.
struct WrittenRule {
    bool enabled = false;
    std::optional<std::string> bucket_prefix;
    std::optional<std::string> field;
    std::string pattern;
    PrivacyFilterAction action = PrivacyFilterAction::Drop;
    std::optional<std::string> replacement;
};

bool read(json::Reader& in, WrittenRule& rule) {
    const auto read_action = [&] {
        // The index found here is cast straight to the enum, so the names must stand in the order
        // of its enumerators.
        static constexpr std::array<std::string_view, 2> kNames{"drop", "redact"};
        std::size_t index = 0;
        if (!in.read_unit_variant(kNames, index)) return false;
        rule.action = static_cast<PrivacyFilterAction>(index);
        return true;
    };
    using record::nullable, record::required;
    return read_record(in, "PrivacyFilterRule", required("enabled", rule.enabled),
                       nullable("bucket_prefix", rule.bucket_prefix), nullable("field", rule.field),
                       required("pattern", rule.pattern), required("action", read_action),
                       nullable("replacement", rule.replacement));
}

// Refuses rules that could not be applied as written, naming the pattern so that the user can find
// the rule. Compilation comes last, after the cheaper checks.
Result<PrivacyFilterRule> validate(const WrittenRule& rule) {
    const std::string shown = quoted_text(rule.pattern);
    const bool redacts = rule.action == PrivacyFilterAction::Redact;
    if (redacts && rule.replacement.value_or("").empty()) {
        return fail(
            "Redact rule with pattern {} is missing `replacement` — add a non-empty replacement string or "
            "use "
            "action=drop",
            shown);
    }
    if (redacts && !rule.field) {
        return fail(
            "Redact rule with pattern {} is missing `field` — specify which data field to redact (e.g. "
            "\"title\")",
            shown);
    }
    if (!rule.field) {
        return fail(
            "Drop rule with pattern {} is missing `field` — without a field path the pattern is never "
            "evaluated "
            "and every event in the matching bucket is dropped (specify a dotted field path, e.g. \"title\")",
            shown);
    }
    auto pattern = PrivacyPattern::compile(rule.pattern);
    if (!pattern) return fail("Rule with pattern {} has an invalid regex: {}", shown, pattern.error());

    // The checks above have returned for either action without a field, so the optional holds a
    // value here. A field of "user.name" becomes the keys "user" and "name", one for each level of
    // nesting.
    const auto keys = split(*rule.field, ".");
    return PrivacyFilterRule{.enabled = rule.enabled,
                             .bucket_prefix = rule.bucket_prefix.value_or(""),
                             .field = {keys.begin(), keys.end()},
                             .pattern = std::move(*pattern),
                             .action = rule.action,
                             .replacement = rule.replacement.value_or("")};
}

// The value that the keys lead to, or null; it is as constant as the object.
template <class Object>
auto* find_field(Object& data, std::span<const std::string> keys) {
    // There must be at least one key. With "user" and "name", the first is looked up in the data
    // itself and the second in the object found there; if "user" is absent or holds plain text,
    // the result is null.
    auto* value = data.find(keys.front());
    for (const std::string& key : keys.subspan(1)) {
        auto* const object = value != nullptr ? value->as_object() : nullptr;
        value = object != nullptr ? object->find(key) : nullptr;
    }
    return value;
}

bool covers(const PrivacyFilterRule& rule, std::string_view bucket_id) {
    return rule.enabled && bucket_id.starts_with(rule.bucket_prefix);
}

// Gives the data as the rules leave it, or none as soon as a drop rule matches, in which case the
// remaining rules are not tried. If one rule redacts a title to "hidden" and a later one drops
// titles matching "hidden", the event is dropped.
std::optional<EventData> filter_data(const PrivacyRules& rules, std::string_view bucket_id, EventData data) {
    for (const PrivacyFilterRule& rule : rules) {
        if (!covers(rule, bucket_id)) continue;
        const json::Value* const value = find_field(*data, rule.field);
        const std::string* const text = value != nullptr ? value->as_string() : nullptr;
        // A field that is missing or is not a string counts as no match, so numbers and nested
        // objects pass unfiltered.
        if (text == nullptr || !rule.pattern.is_match(*text)) continue;
        if (rule.action == PrivacyFilterAction::Drop) return std::nullopt;

        // The change is made on a copy, which then becomes the data for the rules that follow. The
        // path was just found in the original, so it leads to a value in the copy too. The
        // replacement takes the place of the whole string, not just of the part that matched.
        json::Object redacted = *data;
        *find_field(redacted, rule.field) = rule.replacement;
        data = std::move(redacted);
    }
    return data;
}

// Id, timestamp and duration are carried over, so a redacted event keeps its identity and its
// place in time.
std::optional<Event> with_data(const Event& event, const std::optional<EventData>& data) {
    if (!data) return std::nullopt;
    return Event{event.id, event.timestamp, event.duration, *data};
}

// What `apply_privacy_filters_to_event` does, for the events of one list.
auto list_filter(const PrivacyRules& rules, std::string_view bucket_id) {
    // Worked out once per list: when no enabled rule covers the bucket, events are handed back
    // without their data being looked at.
    const bool has_rules =
        std::ranges::any_of(rules, [&](const auto& rule) { return covers(rule, bucket_id); });
    // The rules are captured by reference and the bucket id as a view, so the filter must not
    // outlive either.
    transform::DataMemo left_of(
        [&rules, bucket_id](const EventData& data) { return filter_data(rules, bucket_id, data); });
    return [has_rules, left_of = std::move(left_of)](Event event) mutable -> std::optional<Event> {
        if (!has_rules) return event;
        return with_data(event, left_of(event.data));
    };
}

}  // namespace

Result<PrivacyRules> parse_privacy_filter_rules(std::string_view text) {
    const auto written = json::from_text<std::vector<WrittenRule>>(text);
    if (!written) return fail("Failed to parse privacy filter rules: {}", written.error());
    PrivacyRules rules;
    for (const WrittenRule& rule : *written) {
        // One invalid rule fails the whole text, so a caller gets either the full set or an error
        // and never a part of it.
        HL_TRY_ASSIGN(PrivacyFilterRule valid, validate(rule));
        rules.push_back(std::move(valid));
    }
    return rules;
}

// Replaces `rules` only after the stored text has been read, parsed and validated. On a failure
// the rules already in force stay, and the fault is both logged and returned; none returned means
// success.
std::optional<std::string> load_privacy_filters(PrivacyRules& rules, sqlite::Connection& connection) {
    const auto text = get_value(connection, kPrivacyFiltersKey);
    std::string fault;
    // A setting that was never stored is no fault: it is parsed as an empty list, which clears the
    // rules. Any other read error must not do that, or a database problem would switch the filters
    // off.
    if (!text && text.error().kind != DatastoreError::Kind::NoSuchKey) {
        fault = fmt::format("Failed to load privacy_filters setting: {}", text.error());
    } else if (auto parsed = parse_privacy_filter_rules(text.value_or("[]"))) {
        rules = std::move(*parsed);
        return std::nullopt;
    } else {
        fault = fmt::format("Failed to parse privacy_filters setting: {}", parsed.error());
    }
    kWorkerLog.warn("{}", fault);
    return fault;
}

std::optional<Event> apply_privacy_filters_to_event(const PrivacyRules& rules, std::string_view bucket_id,
                                                    const Event& event) {
    return with_data(event, filter_data(rules, bucket_id, event.data));
}

// The result has one entry per event in the same order, empty where the event would be dropped, so
// a caller can set it beside its input.
std::vector<std::optional<Event>> preview_privacy_filters(const PrivacyRules& rules,
                                                          std::string_view bucket_id,
                                                          std::span<const Event> events) {
    auto filter = list_filter(rules, bucket_id);
    std::vector<std::optional<Event>> left;
    left.reserve(events.size());
    for (const Event& event : events) left.push_back(filter(event));
    return left;
}

void apply_privacy_filters(const PrivacyRules& rules, std::string_view bucket_id,
                           std::vector<Event>& events) {
    auto filter = list_filter(rules, bucket_id);
    auto kept_end = events.begin();
    for (Event& event : events) {
        // Kept events slide forward over dropped ones. At most one is written for each one read,
        // so the write position never overtakes the reading. With the second of three dropped, the
        // third moves into the second slot and the erase below removes the last.
        if (auto left = filter(std::move(event))) *kept_end++ = std::move(*left);
    }
    events.erase(kept_end, events.end());
}

}  // namespace hl::datastore
