#include "client/queries.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "hl-base/json_writer.h"
#include "hl-base/log.h"
#include "hl-base/text.h"

namespace hl::client {
namespace {

constexpr log::Target kLog{"hl_client::queries"};

struct Browser {
    std::string_view name;          // as it appears in bucket ids
    std::string_view applications;  // the names of its windows, as a list of the query language
};

constexpr std::array<Browser, 6> kKnownBrowsers{{
    {"firefox", R"(["Firefox","Firefox.exe","firefox","firefox.exe","Firefox Developer Edition",)"
                R"("firefoxdeveloperedition","Firefox-esr","Firefox Beta","Nightly","org.mozilla.firefox"])"},
    {"chrome",
     R"(["Google Chrome","Google-chrome","chrome.exe","google-chrome-stable","Chromium","Chromium-browser",)"
     R"("Chromium-browser-chromium","chromium.exe","Google-chrome-beta","Google-chrome-unstable",)"
     R"("Brave-browser"])"},
    {"opera", R"(["opera.exe","Opera"])"},
    {"brave", R"(["brave.exe"])"},
    {"edge", R"(["msedge.exe","Microsoft Edge"])"},
    {"vivaldi", R"(["Vivaldi-stable","Vivaldi-snapshot","vivaldi.exe"])"},
}};

// No literal can end in a backslash: it would escape the closing quote.
bool has_no_literal(std::string_view text) {
    return text.ends_with('\\');
}

std::string literal(std::string_view text) {
    return fmt::format("\"{}\"", escape_quotes(text));
}

// An empty group moves a last backslash off the end, and does not change what the pattern matches.
std::string pattern_literal(const std::string& pattern) {
    return literal(has_no_literal(pattern) ? pattern + "(?:)" : pattern);
}

std::string format_rule(const CategoryRule& category) {
    std::vector<std::string> names;
    for (const std::string& name : category.name) names.push_back(literal(name));
    const CategorySpec& rule = category.rule;
    const std::string regex =
        rule.type == "none" ? "" : fmt::format(R"("regex": {}, )", pattern_literal(rule.regex));
    return fmt::format(R"([[{}], {{"type": {}, {}"ignore_case": {}}}])", fmt::join(names, ", "),
                       literal(rule.type), regex, rule.ignore_case);
}

void add_presence(std::vector<std::string>& statements, const CannedQueryParams& params) {
    statements.push_back(
        fmt::format("not_afk = flood(query_bucket(find_bucket({})))", literal(params.afk_bucket_id)));
    statements.emplace_back(R"(not_afk = filter_keyvals(not_afk, "status", ["not-afk"]))");
    if (!params.always_active_pattern) return;
    for (const std::string_view key : {"app", "title"}) {
        statements.push_back(fmt::format(R"(not_treat_as_afk = filter_keyvals_regex(events, "{}", {}))", key,
                                         pattern_literal(*params.always_active_pattern)));
        statements.emplace_back("not_afk = period_union(not_afk, not_treat_as_afk)");
    }
}

// Collects in `browser_events` the tabs that were open while their browser was the active window.
std::string browser_events(const std::vector<std::string>& bucket_ids) {
    std::vector<std::string> blocks;
    for (const std::string& id : bucket_ids) {
        for (const Browser& browser : kKnownBrowsers) {
            if (!contains(id, browser.name)) continue;
            blocks.push_back(fmt::format(R"(
events_{0} = flood(query_bucket({1}));
window_{0} = filter_keyvals(events, "app", {2});
events_{0} = filter_period_intersect(events_{0}, window_{0});
events_{0} = split_url_events(events_{0});
browser_events = concat(browser_events, events_{0});
browser_events = sort_by_timestamp(browser_events))",
                                         browser.name, literal(id), browser.applications));
        }
    }
    return fmt::format("browser_events = [];{}", fmt::join(blocks, ";"));
}

}  // namespace

std::string escape_quotes(std::string_view text) {
    return replace_all(text, "\"", "\\\"");
}

std::string format_category_rules(const std::vector<CategoryRule>& categories) {
    std::vector<std::string> entries;
    for (const CategoryRule& category : categories) {
        if (std::ranges::any_of(category.name, has_no_literal) || has_no_literal(category.rule.type)) {
            kLog.warn("Skipping category {}: its name or rule type ends in a backslash",
                      fmt::join(category.name, " > "));
        } else {
            entries.push_back(format_rule(category));
        }
    }
    return fmt::format("[{}]", fmt::join(entries, ", "));
}

std::string build_canned_query(const CannedQueryParams& params) {
    std::vector<std::string> statements{
        fmt::format("events = flood(query_bucket(find_bucket({})))", literal(params.window_bucket_id))};
    if (params.active_only) add_presence(statements, params);
    if (!params.browser_bucket_ids.empty()) {
        statements.push_back(browser_events(params.browser_bucket_ids));
        if (params.audible_as_active && params.active_only) {
            statements.emplace_back(R"(audible_events = filter_keyvals(browser_events, "audible", [true]))");
            statements.emplace_back("not_afk = period_union(not_afk, audible_events)");
        }
    }
    if (params.active_only) statements.emplace_back("events = filter_period_intersect(events, not_afk)");
    if (!params.categories.empty()) {
        statements.push_back(
            fmt::format("events = categorize(events, {});", format_category_rules(params.categories)));
    }
    if (!params.category_filter.empty()) {
        statements.push_back(fmt::format(R"(events = filter_keyvals(events, "$category", {}))",
                                         json::to_text(params.category_filter)));
    }
    return fmt::to_string(fmt::join(statements, ";\n"));
}

}  // namespace hl::client
