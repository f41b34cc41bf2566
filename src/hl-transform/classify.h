#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hl-base/regex.h"
#include "hl-models/event.h"

namespace hl::transform {

// Matches an event when the pattern is found in one of the texts at the top level of its data. A match that
// fails counts as none.
struct ClassifyRule {
    std::shared_ptr<const Regex> regex;                   // null in a rule of the type "none"
    std::optional<std::vector<std::string>> select_keys;  // none to search under every key
    bool empty_pattern = false;                           // matches nothing, though its pattern is compiled
};

// An empty pattern gives a rule that matches nothing. Refuses an empty list of keys, in the words of a
// pattern that does not compile, so that callers report both alike.
[[nodiscard]] Result<ClassifyRule> new_regex_rule(std::string_view pattern, bool ignore_case,
                                                  std::optional<std::vector<std::string>> select_keys);

struct CategoryRule {
    std::vector<std::string> category;  // the most general name first; a rule without names is passed over
    ClassifyRule rule;
    std::optional<std::int64_t> priority;  // none for ten times the number of names
};

// Sets "$category" to the path of the matching rule with the highest priority, of several such the last, or
// else to ["Uncategorized"].
[[nodiscard]] std::vector<Event> categorize(std::vector<Event> events, std::span<const CategoryRule> rules);

struct TagRule {
    std::string tag;
    ClassifyRule rule;
};

// Sets "$tags" to the tags of all matching rules, each once and in byte order.
[[nodiscard]] std::vector<Event> tag(std::vector<Event> events, std::span<const TagRule> rules);

}  // namespace hl::transform
