/*
 * Tests the texts in events' data against regex rules and writes the outcome into new data, as a
 * category path or a list of tags. Both go through `matches`, but a category comes from the first
 * hit in a ranked list, while tags are collected from all hits. Results are remembered by data
 * object, so events that share data are matched once and share the new data too. `Categorizer`
 * keeps that memory from call to call; `tag` starts afresh each time.
 */
#include "hl-transform/classify.h"

#include <algorithm>
#include <functional>
#include <ranges>
#include <set>

#include "hl-transform/data_memo.h"
#include "hl-transform/regex_cache.h"

namespace hl::transform {
namespace {

bool matches(const ClassifyRule& rule, const json::Object& data) {
    // The flag is needed because an empty regex would be found in every text.
    if (!rule.regex || rule.empty_pattern) return false;
    const auto found_in = [&](const json::Value* value) {
        const std::string* text = value != nullptr ? value->as_string() : nullptr;
        return text != nullptr && rule.regex->is_match(*text).value_or(false);
    };
    if (rule.select_keys) {
        return std::ranges::any_of(*rule.select_keys,
                                   [&](const std::string& key) { return found_in(data.find(key)); });
    }
    return std::ranges::any_of(data, [&](const json::Member& member) { return found_in(&member.value); });
}

// The rules that can be chosen, in the order in which they are tried.
std::vector<const CategoryRule*> ranked(std::span<const CategoryRule> rules) {
    std::vector<const CategoryRule*> candidates;
    // Reversing before a stable sort puts the later of two equal rules first: A and B with one
    // name each both rank 10, and B is tried before A.
    for (const auto& rule : std::ranges::reverse_view(rules)) {
        if (!rule.category.empty()) candidates.push_back(&rule);
    }
    std::ranges::stable_sort(candidates, std::greater(), [](const CategoryRule* rule) {
        return rule->priority.value_or(10 * std::ssize(rule->category));
    });
    return candidates;
}

}  // namespace

Result<ClassifyRule> new_regex_rule(std::string_view pattern, bool ignore_case,
                                    std::optional<std::vector<std::string>> select_keys) {
    if (select_keys && select_keys->empty()) {
        return fail("Parsing error at position 0: select_keys must not be empty");
    }
    HL_TRY_ASSIGN(auto regex,
                  classify_regex_cache().compile(fmt::format("{}{}", ignore_case ? "(?i)" : "", pattern)));
    // Looks at the pattern as given, since with `ignore_case` the compiled text is at least
    // "(?i)".
    return ClassifyRule{std::move(regex), std::move(select_keys), pattern.empty()};
}

std::vector<Event> categorize(std::vector<Event> events, std::span<const CategoryRule> rules) {
    return Categorizer({rules.begin(), rules.end()})(std::move(events));
}

EventData Categorizer::Categorize::operator()(const EventData& data) const {
    for (const CategoryRule* candidate : candidates) {
        if (!matches(candidate->rule, *data)) continue;
        return data.with("$category", json::Array(candidate->category.begin(), candidate->category.end()));
    }
    return data.with("$category", json::Array{"Uncategorized"});
}

// The candidates must point into the member, not the parameter, so `rules_` has to stay declared
// before `memo_`.
Categorizer::Categorizer(std::vector<CategoryRule> rules)
    : rules_(std::move(rules)), memo_(Categorize{ranked(rules_)}) {}

std::vector<Event> Categorizer::operator()(std::vector<Event> events) {
    // As many as a read keeps parsed: more would hold on to data that no list needs any longer.
    constexpr std::size_t kMostRemembered = std::size_t{1} << 18;
    // Checked only between lists, so one long list can still take the memo past the bound.
    if (memo_.size() >= kMostRemembered) memo_.clear();
    for (Event& event : events) event.data = memo_(event.data);
    return events;
}

std::vector<Event> tag(std::vector<Event> events, std::span<const TagRule> rules) {
    rewrite_data(events, [&](const EventData& data) {
        std::set<std::string_view> tags;
        for (const TagRule& candidate : rules) {
            if (matches(candidate.rule, *data)) tags.insert(candidate.tag);
        }
        return data.with("$tags", json::Array(tags.begin(), tags.end()));
    });
    return events;
}

}  // namespace hl::transform
