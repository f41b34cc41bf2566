/*
 * Checks how rules are ranked, which texts they search, and that a `Categorizer` kept for several
 * lists answers like single calls of `categorize`. The helpers make a rule from a pattern that
 * must compile, and read back one event's category as JSON text. Where sharing matters, the tests
 * compare the identity of data objects, because equal contents alone would not show that a result
 * was reused.
 */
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
    // Without a priority a rule ranks at 10 per name. So two names (20) beat one (10) and an
    // explicit 15, while 15 beats one name and an explicit 5 puts three names below it. In the
    // last case the rule without names is passed over despite its 99, and -1 wins.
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
    // The nested repetition in "(a+)+$" can split the 64 letters in a huge number of ways before
    // the "!" rules out a match. A text on which the search gives up must not hide a hit under
    // another key.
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

TEST(Categorizer, MatchesEachDataObjectOnceAcrossListsAndAnswersAsCategorize) {
    const std::vector<CategoryRule> rules{{{"A"}, rule("x")}, {{"B"}, rule("y")}};
    const auto first = test::events_from("0..1 x | 1..2 y");
    const auto second = test::events_from("5..6 y | 6..7 z");
    // The first event shares its data object with the first list; the second has equal data in an
    // object of its own.
    std::vector<Event> later = {first[1], second[0], second[1]};

    Categorizer categorizer(rules);
    EXPECT_EQ(categorizer.rules(), rules);
    const auto once = categorizer(first);
    const auto again = categorizer(later);
    EXPECT_EQ(test::notation(once), test::notation(categorize(first, rules)));
    EXPECT_EQ(test::notation(again), test::notation(categorize(later, rules)));
    // The same identity shows that the second call took its answer from the memo.
    EXPECT_EQ(again[0].data.identity(), once[1].data.identity());
    EXPECT_NE(again[1].data.identity(), once[1].data.identity());

    // Rules are the same only with the same compiled pattern, the same names and the same priority.
    EXPECT_NE(rules, (std::vector<CategoryRule>{{{"A"}, rule("x")}, {{"B"}, rule("y", true)}}));
    EXPECT_NE(rules, (std::vector<CategoryRule>{{{"A"}, rule("x")}, {{"B"}, rule("y"), 20}}));
    EXPECT_NE(rules, (std::vector<CategoryRule>{{{"A"}, rule("x")}}));
}

TEST(NewRegexRule, CachesEvenTheEmptyPatternAndRefusesNoKeysAsAParseError) {
    // Compares pointers, so it holds only when the cache hands out the same compiled object both
    // times.
    EXPECT_EQ(rule("", true).regex, test::must(classify_regex_cache().compile("(?i)")));
    EXPECT_EQ(new_regex_rule("x", false, std::vector<std::string>()).error(),
              "Parsing error at position 0: select_keys must not be empty");
}

TEST(Tag, ListsEachMatchingTagOnceInByteOrderAndLeavesSharedDataAlone) {
    // Two rules give "b" to the same event, "B" sorts before "a" by its byte, and the rule of "c"
    // has no regex and so matches nothing.
    const std::vector<TagRule> rules{
        {"b", rule("x")}, {"B", rule("x")}, {"a", rule("x")}, {"b", rule("^x")}, {"c", {}}};
    const auto events = test::events_from("0..1 x | 1..2 y");
    EXPECT_EQ(test::notation(tag(events, rules)),
              R"(0..1 {"$tags":["B","a","b"],"v":"x"} | 1..2 {"$tags":[],"v":"y"})");
    EXPECT_EQ(test::notation(events), "0..1 x | 1..2 y");
}

}  // namespace
}  // namespace hl::transform
