// The start of every query about time at the desktop, in the server's query language.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl::client {

// A category's names, from the top level down.
using CategoryPath = std::vector<std::string>;

// How events are assigned to a category.
struct CategorySpec {
    std::string type;  // "regex" or "none"
    std::string regex;
    bool ignore_case = false;

    bool operator==(const CategorySpec&) const = default;
};

struct CategoryRule {
    CategoryPath name;
    CategorySpec rule;

    bool operator==(const CategoryRule&) const = default;
};

struct CannedQueryParams {
    std::string window_bucket_id;
    std::string afk_bucket_id;
    std::vector<std::string> browser_bucket_ids;
    std::vector<CategoryRule> categories;
    std::vector<CategoryPath> category_filter;  // when not empty, only these categories remain
    bool active_only = true;                    // drops the time in which the user was away
    bool audible_as_active = true;              // a browser tab that plays sound counts as presence
    std::optional<std::string>
        always_active_pattern;  // and so does an application or title that this matches
};

// Statements that leave the categorised window events in the variable `events`. The caller adds its own and
// the `RETURN`. The text ends with a ";" when there are categories and no filter.
[[nodiscard]] std::string build_canned_query(const CannedQueryParams& params);

// The language's only escape is the backslash before a double quote.
[[nodiscard]] std::string escape_quotes(std::string_view text);

// The second argument of `categorize`. A rule that the language cannot spell is left out with a warning.
[[nodiscard]] std::string format_category_rules(const std::vector<CategoryRule>& categories);

}  // namespace hl::client
