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
#include "hl-transform/data_memo.h"

namespace hl::transform {

// Matches an event when the pattern is found in one of the texts at the top level of its data. A match that
// fails counts as none.
struct ClassifyRule {
    std::shared_ptr<const Regex> regex;                   // null in a rule of the type "none"
    std::optional<std::vector<std::string>> select_keys;  // none to search under every key
    bool empty_pattern = false;                           // matches nothing, though its pattern is compiled

    // Equal rules share their compiled pattern, as rules read from one text do while the cache holds it.
    bool operator==(const ClassifyRule&) const = default;
};

// An empty pattern gives a rule that matches nothing. Refuses an empty list of keys, in the words of a
// pattern that does not compile, so that callers report both alike.
[[nodiscard]] Result<ClassifyRule> new_regex_rule(std::string_view pattern, bool ignore_case,
                                                  std::optional<std::vector<std::string>> select_keys);

struct CategoryRule {
    std::vector<std::string> category;  // the most general name first; a rule without names is passed over
    ClassifyRule rule;
    std::optional<std::int64_t> priority;  // none for ten times the number of names

    bool operator==(const CategoryRule&) const = default;
};

// Sets "$category" to the path of the matching rule with the highest priority, of several such the last, or
// else to ["Uncategorized"].
[[nodiscard]] std::vector<Event> categorize(std::vector<Event> events, std::span<const CategoryRule> rules);

// Categorises list after list by the same rules, as `categorize` does, and matches each distinct data object
// once however many of the lists hold it; it keeps the objects that it has met alive, up to a bound. For one
// thread at a time.
class Categorizer {
public:
    explicit Categorizer(std::vector<CategoryRule> rules);
    Categorizer(Categorizer&&) = default;
    Categorizer& operator=(Categorizer&&) = default;

    [[nodiscard]] const std::vector<CategoryRule>& rules() const { return rules_; }

    [[nodiscard]] std::vector<Event> operator()(std::vector<Event> events);

private:
    struct Categorize {
        std::vector<const CategoryRule*> candidates;  // into `rules_`, whose elements never move

        EventData operator()(const EventData& data) const;
    };

    std::vector<CategoryRule> rules_;
    DataMemo<Categorize> memo_;
};

struct TagRule {
    std::string tag;
    ClassifyRule rule;
};

// Sets "$tags" to the tags of all matching rules, each once and in byte order.
[[nodiscard]] std::vector<Event> tag(std::vector<Event> events, std::span<const TagRule> rules);

}  // namespace hl::transform
