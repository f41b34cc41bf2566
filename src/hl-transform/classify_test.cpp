#include "hl-transform/classify.h"

#include "hl-transform/notation_test.h"
#include "hl-transform/regex_cache.h"

namespace hl::transform {
namespace {

ClassifyRule rule(std::string_view pattern, bool ignore_case = false,
                  std::optional<std::vector<std::string>> keys = std::nullopt) {
    return test::must(new_regex_rule(pattern, ignore_case, std::move(keys)));
}

std::string category_of(const std::string& data, const std::vector<CategoryRule>& rules) {
    return json::to_text(*categorize(test::events_from("0..1 " + data), rules).at(0).data->find("$category"));
}

TEST(Categorize, RanksByPriorityThenDepthThenPosition) {
    const ClassifyRule x = rule("x");
    const std::pair<std::vector<CategoryRule>, const char*> cases[] = {
        {{}, R"(["Uncategorized"])"},
        {{{{"A", "B"}, x}, {{"C"}, x}}, R"(["A","B"])"},
        {{{{"A"}, x}, {{"B"}, x}, {{"C"}, rule("y")}}, R"(["B"])"},
        {{{{"A"}, x}, {{"B", "C", "D"}, x, 5}}, R"(["A"])"},
        {{{{"A"}, x, 15}, {{"B"}, x}}, R"(["A"])"},
        {{{{"A", "B"}, x}, {{"C"}, x, 15}}, R"(["A","B"])"},
        {{{{"A"}, x, -1}, {{}, x, 99}}, R"(["A"])"},
    };
    for (const auto& [rules, expected] : cases) {
        EXPECT_EQ(category_of(R"({"$category":1,"t":"x"})", rules), expected);
    }
}

TEST(Categorize, SearchesOnlyTopLevelTextsUnderTheSelectedKeys) {
    const std::string runaway = std::string(64, 'a') + "!";
    const std::tuple<ClassifyRule, std::string, bool> cases[] = {
        {rule("work", true), "HomeWORK", true},
        {rule("work"), "WORK", false},
        {rule("", true), "anything", false},
        {rule("5|v"), R"({"a":["5"],"b":{"c":"5"},"v":5})", false},
        {rule("x", false, {{"missing", "b"}}), R"({"a":"y","b":"x"})", true},
        {rule("x", false, {{"b"}}), R"({"a":"x","b":1})", false},
        {rule("(a+)+$"), R"({"a":")" + runaway + R"(","b":"a"})", true},
        {rule("(a+)+$"), runaway, false},
    };
    for (const auto& [candidate, data, matches] : cases) {
        EXPECT_EQ(category_of(data, {{{"A"}, candidate}}), matches ? R"(["A"])" : R"(["Uncategorized"])")
            << data;
    }
}

TEST(NewRegexRule, CachesEvenTheEmptyPatternAndRefusesNoKeysAsAParseError) {
    EXPECT_EQ(rule("", true).regex, test::must(classify_regex_cache().compile("(?i)")));
    EXPECT_EQ(new_regex_rule("x", false, std::vector<std::string>()).error(),
              "Parsing error at position 0: select_keys must not be empty");
}

TEST(Tag, ListsEachMatchingTagOnceInByteOrderAndLeavesSharedDataAlone) {
    const std::vector<TagRule> rules{
        {"b", rule("x")}, {"B", rule("x")}, {"a", rule("x")}, {"b", rule("^x")}, {"c", {}}};
    const auto events = test::events_from("0..1 x | 1..2 y");
    EXPECT_EQ(test::notation(tag(events, rules)),
              R"(0..1 {"$tags":["B","a","b"],"v":"x"} | 1..2 {"$tags":[],"v":"y"})");
    EXPECT_EQ(test::notation(events), "0..1 x | 1..2 y");
}

}  // namespace
}  // namespace hl::transform
