/*
 * Exercises privacy rules from the pattern up to the store. Patterns are first compiled and
 * matched on their own, then rule lists are parsed and applied to events without a store. The
 * later tests write the rules as a setting and watch what inserts, heartbeats and previews let
 * through, and what becomes of the active rules when that setting is faulty or deleted.
 */
#include "hl-datastore/privacy_filter.h"

#include "hl-datastore/fixture_test.h"

namespace hl::datastore {
namespace {

// A rule may be an object, as here, or an array in the order enabled, bucket prefix, field,
// pattern, action, replacement, as in the tests below.
constexpr const char* kDropSecrets = R"([{"enabled":true,"field":"v","pattern":"secret","action":"drop"}])";

// Each row pairs a text that must match with one that must not, so a class that is too wide fails
// as surely as one that is too narrow. The last row pins `$` to the very end: "x\n" does not match
// `x$`.
TEST(PrivacyPattern, ClassesCaseAndBoundariesFollowUnicode) {
    const struct {
        const char* pattern;
        const char* matched;
        const char* unmatched;
    } cases[] = {
        {"bank", "My bank account", "My Bank"},
        {"(?i)банк", "БАНК", "bank"},
        {R"(^\w+$)", "Straße_日本語_हिन्दी", "a b"},
        {R"(^\W$)", "—", "é"},
        {R"(^\d\D$)", "٣x", "٣٣"},
        {R"(^\s\S$)", "\u00a0x", "\u00a0\u3000"},
        {R"(^[\w.-]+@[\d\s]$)", "ü.-@٣", "ü!@٣"},
        {R"(^[^\D][\S]$)", "٣é", "٣\u2028"},
        {R"(^[^\W\d]+$)", "Жук", "Жук٣"},
        {R"(^[]\w]\w$)", "]é", "]]"},
        {R"(^[[:digit:]\s]+$)", "1\u00a0", "1]"},
        {R"(\\w\Q\d[\E\d)", R"(\w\d[٣)", R"(\é1[٣)"},
        {R"(\bБанк\b)", "Мой Банк.", "Банкомат"},
        {R"(\Bанк)", "Банк", "анкета"},
        {"x$", "x", "x\n"},
    };
    for (const auto& [text, matched, unmatched] : cases) {
        const PrivacyPattern pattern = must(PrivacyPattern::compile(text));
        EXPECT_TRUE(pattern.is_match(matched)) << text;
        EXPECT_FALSE(pattern.is_match(unmatched)) << text;
    }
}

// Neither pattern can really match, since the title ends in "!" and not in an "a". RE2 decides the
// first and says no. The `\b` sends the second to the backtracking engine, which gives up, and an
// undecided title counts as a match.
TEST(PrivacyPattern, AHostileTitleIsDecidedOrCountsAsPrivate) {
    const std::string title = std::string(500, 'a') + "!";
    EXPECT_FALSE(must(PrivacyPattern::compile("(a+)+$")).is_match(title));
    EXPECT_TRUE(must(PrivacyPattern::compile(R"(\b(a+)+$)")).is_match(title));
}

// The `\b` in the second pattern would choose the backtracking engine, which must not let the
// look-behind in. The last pattern has 251 nested groups, one more than the limit.
TEST(PrivacyPattern, RefusesWhatNeedsBacktracking) {
    for (const std::string& pattern :
         std::vector<std::string>{"a(?=b)", R"(\b(?<!a)b)", R"((a)\1)", "(", "\\",
                                  std::string(251, '(') + std::string(251, ')')}) {
        EXPECT_FALSE(PrivacyPattern::compile(pattern)) << pattern;
    }
}

// The faulty rule stands second, behind a good one, so that a parser which stopped early or kept
// the good part would be caught. The array with five elements fails because the sixth, the
// replacement, may be null but not left out.
TEST(PrivacyRules, OneFaultyRuleFailsTheList) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"enabled":true,"pattern":"a\"","action":"redact","replacement":""})",
         R"(Redact rule with pattern "a\"" is missing `replacement` — add a non-empty replacement string or use action=drop)"},
        {R"({"enabled":true,"pattern":"a","action":"redact","replacement":"x"})",
         R"x(Redact rule with pattern "a" is missing `field` — specify which data field to redact (e.g. "title"))x"},
        {R"({"enabled":true,"pattern":"a","action":"drop"})",
         R"(Drop rule with pattern "a" is missing `field` — )"},
        {R"({"enabled":false,"field":"v","pattern":"(","action":"drop"})",
         R"(Rule with pattern "(" has an invalid regex: )"},
        {R"({"enabled":true,"field":"v","pattern":"a","action":"hide"})",
         "Failed to parse privacy filter rules: "},
        {R"([true,null,"v","a","drop"])", "Failed to parse privacy filter rules: "},
    };
    for (const auto& [rule, message] : cases) {
        EXPECT_THAT(error_of(parse_privacy_filter_rules(
                        fmt::format(R"([[true,null,"v","a","drop",null],{}])", rule))),
                    StartsWith(message));
    }
}

// In "window_1" the second rule turns "mail" into "X", and only then can the third match `^X$` and
// drop the event. "Win" shows that the prefix heeds case. The field "a.b" leads through nested
// objects: it reaches neither a key that itself contains the dot nor the number 5, which is not a
// text.
TEST(PrivacyRules, ApplyInOrderToTheTextsOfTheirBuckets) {
    const auto rules = must(parse_privacy_filter_rules(R"([
        [false, null, "v", "", "drop", null],
        [true, "win", "v", "mail", "redact", "X"],
        [true, "window", "v", "^X$", "drop", null],
        [true, null, "a.b", "5", "redact", "gone"]])"));
    const struct {
        const char* bucket_id;
        const char* data;
        const char* left;
    } cases[] = {
        {"win", R"({"v":"my mail","w":"mail"})", R"({"v":"X","w":"mail"})"},
        {"Win", R"({"v":"mail"})", R"({"v":"mail"})"},
        {"window_1", R"({"v":"mail"})", "dropped"},
        {"b", R"({"a":{"b":"5","c":"5"}})", R"({"a":{"b":"gone","c":"5"}})"},
        {"b", R"({"a":{"b":5}})", R"({"a":{"b":5}})"},
        {"b", R"({"a":"5","a.b":"5"})", R"({"a":"5","a.b":"5"})"},
    };
    for (const auto& [bucket_id, data, left] : cases) {
        const auto event =
            apply_privacy_filters_to_event(rules, bucket_id, event_from(fmt::format("0..1 {}", data)));
        EXPECT_EQ(event ? json::to_text(*event->data) : "dropped", left);
    }
}

TEST(PrivacyRules, GuardEveryWayIntoTheStore) {
    const auto store = memory_store();
    must(store.set_key_value(kPrivacyFiltersKey, R"([[true,null,"v","secret","drop",null],
                                                     [true,null,"v","mail","redact","X"]])"));
    must(store.create_bucket(bucket_with("b", "0..1 secret | 1..2 mail")));
    // The secret of the first bucket took no id, so its redacted mail is #1 and the next two
    // survivors are #2 and #3.
    EXPECT_EQ(notation(must(store.insert_events("b", events_from("2..3 mail | 3..4 secret | 4..5 a")))),
              "#2 2..3 X | #3 4..5 a");
    // With its one event dropped, the insert succeeds with an empty list although no bucket
    // "missing" was created.
    EXPECT_THAT(must(store.insert_events("missing", events_from("0..1 secret"))), IsEmpty());
    // A preview keeps the positions, with nothing in place of a dropped event, and stores no row,
    // as the listing at the end shows.
    EXPECT_THAT(must(store.filter_events("b", events_from("0..1 mail | 1..2 secret | 2..3 a"))),
                ElementsAre(event_from("0..1 X"), std::nullopt, event_from("2..3 a")));

    const auto beat = [&](std::string_view event) {
        return notation({must(store.heartbeat("b", event_from(event), 5))});
    };
    // The first dropped beat comes back as it was sent, without an id. The one at 9 gets the row
    // of the last heartbeat instead, whose end stays at 8.
    EXPECT_EQ(beat("6..6 secret"), "6..6 secret");
    EXPECT_EQ(beat("7..7 mail"), "#4 7..7 X");
    // "mail" and "other mail" differ, but both are "X" once redacted, so the beats merge into
    // 7..8. Filtering therefore has to come before the comparison with the last event.
    EXPECT_EQ(beat("8..8 other mail"), "#4 7..8 X");
    EXPECT_EQ(beat("9..9 secret"), "#4 7..8 X");
    EXPECT_EQ(events_in(store, "b"), "#4 7..8 X | #3 4..5 a | #2 2..3 X | #1 1..2 X");
}

TEST(PrivacyRules, FollowTheSettingUnlessItIsFaulty) {
    const test::LogCapture log;
    const DatabaseFile file;
    // Written through another handle first, so that the store under test has to find the rules
    // while it opens.
    must(file.open().set_key_value(kPrivacyFiltersKey, kDropSecrets));
    const auto store = file.open();
    const auto drops_secrets = [&] {
        return !must(store.filter_events("b", events_from("0..1 secret"))).front();
    };
    EXPECT_TRUE(drops_secrets());
    EXPECT_EQ(must(store.privacy_rules_fault()), std::nullopt);

    must(store.set_key_value(kPrivacyFiltersKey, "[oops"));
    must(store.reload_privacy_filters());
    EXPECT_TRUE(drops_secrets());
    EXPECT_EQ(must(store.get_key_value(kPrivacyFiltersKey)), "[oops");
    // Writing the setting already loads it, and the explicit reload meets the same faulty text
    // again, hence two warnings.
    EXPECT_EQ(log.count("WARN hl_datastore::worker: Failed to parse privacy_filters setting: "), 2);
    const auto fault = must(store.privacy_rules_fault());
    EXPECT_THAT(fault.value_or(""), StartsWith("Failed to parse privacy_filters setting: "));
    EXPECT_EQ(log.count(fault.value_or("none")), 2);

    // Deleting the setting takes effect without a reload, and having no setting is not a fault.
    must(store.delete_key_value(kPrivacyFiltersKey));
    EXPECT_FALSE(drops_secrets());
    EXPECT_EQ(must(store.privacy_rules_fault()), std::nullopt);

    // At the start there are no earlier rules to keep.
    must(store.set_key_value(kPrivacyFiltersKey, "[oops"));
    must(store.close());
    const auto restarted = file.open();
    EXPECT_EQ(must(restarted.privacy_rules_fault()), fault);
    EXPECT_TRUE(must(restarted.filter_events("b", events_from("0..1 secret"))).front());
}

}  // namespace
}  // namespace hl::datastore
