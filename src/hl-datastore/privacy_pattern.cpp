/*
 * Turns a pattern into something that matches by Unicode rules. `UnicodeRewrite` walks the text
 * once and replaces `\d`, `\s` and `\w` by explicit sets, then RE2 compiles the result and thereby
 * rejects syntax it does not know. Only if the rewrite met something that RE2 would still read as
 * ASCII is the same text compiled again for the backtracking engine, and `is_match` uses whichever
 * engine was kept.
 */
#include "hl-datastore/privacy_pattern.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <string>

#include "hl-base/text.h"

namespace hl::datastore {
namespace {

constexpr std::int64_t kMostCompiledBytes = 10 << 20;
constexpr int kDeepestNesting = 250;

// What stands between the brackets for \d, \s or \w and for its negation.
struct UnicodeClass {
    char letter;
    std::string_view members;
    std::string_view others;  // empty when they cannot be listed
};

// The second list for `\s` is the exact complement of the first: it breaks off at U+167F and
// resumes at U+1681 to leave out the space U+1680. Change one and the other must follow.
constexpr std::array kUnicodeClasses{
    UnicodeClass{'d', R"(\p{Nd})", R"(\P{Nd})"},
    UnicodeClass{
        's', R"(\t-\r\x{85}\p{Z})",
        R"(\x00-\x08\x0E-\x1F\x21-\x{84}\x{86}-\x{9F}\x{A1}-\x{167F}\x{1681}-\x{1FFF}\x{200B}-\x{2027})"
        R"(\x{202A}-\x{202E}\x{2030}-\x{205E}\x{2060}-\x{2FFF}\x{3001}-\x{10FFFF})"},
    UnicodeClass{'w', R"(\p{L}\p{M}\x{200C}\x{200D}\p{Nd}\p{Nl}\p{Pc})", ""},
};

// Spells out the classes that RE2 would take for ASCII only.
class UnicodeRewrite {
public:
    explicit UnicodeRewrite(std::string_view pattern) : rest_(pattern) {
        while (!rest_.empty()) take_next();
    }

    std::string text;
    bool is_beyond_re2 = false;  // something in it can only mean ASCII there
    int deepest_nesting = 0;

private:
    // The order matters. Quoted text goes first, or a `\d` inside `\Q...\E` would be expanded.
    // Escapes go before brackets and groups, so that `\[` or `\(` opens nothing.
    void take_next() {
        if (rest_.starts_with("\\Q")) return copy_through("\\E");
        if (rest_.starts_with('\\') && rest_.size() > 1) return take_escape();
        if (in_brackets_) return take_member();
        if (rest_.starts_with('[')) return open_brackets();
        if (rest_.starts_with('(')) deepest_nesting = std::max(deepest_nesting, ++nesting_);
        if (rest_.starts_with(')')) --nesting_;
        copy(1);
    }

    void open_brackets() {
        in_brackets_ = true;
        copy(rest_.starts_with("[^") ? 2 : 1);
        if (rest_.starts_with(']')) copy(1);  // the first member, not the end
    }

    void take_member() {
        // Copied whole, because the `]` of `[:digit:]` would otherwise seem to end the brackets.
        if (rest_.starts_with("[:") && contains(rest_, ":]")) return copy_through(":]");
        in_brackets_ = !rest_.starts_with(']');
        copy(1);
    }

    void take_escape() {
        const char letter = rest_[1];
        const auto* const known =
            std::ranges::find(kUnicodeClasses, ascii_lower(letter), &UnicodeClass::letter);
        if (known == kUnicodeClasses.end()) {
            // Both characters are taken at once, so the second backslash of `\\w` cannot start an
            // escape of its own.
            is_beyond_re2 |= ascii_lower(letter) == 'b';
            return copy(2);
        }
        const bool is_negated = letter != known->letter;
        // Outside brackets the set needs its own, so `\D` becomes `[^\p{Nd}]`. Inside, only bare
        // members fit, and a negated class needs its complement listed. `\W` has none and stays as
        // it is for the other engine.
        if (!in_brackets_)
            return replace_escape(fmt::format("[{}{}]", is_negated ? "^" : "", known->members));
        if (!is_negated) return replace_escape(known->members);
        if (!known->others.empty()) return replace_escape(known->others);
        is_beyond_re2 = true;
        copy(2);
    }

    void replace_escape(std::string_view replacement) {
        text += replacement;
        rest_.remove_prefix(2);
    }

    void copy(std::size_t length) {
        text += rest_.substr(0, length);
        rest_.remove_prefix(length);
    }

    void copy_through(std::string_view end) {
        // The search skips the two opening characters. A `\Q` without `\E` quotes to the end of
        // the pattern.
        const std::size_t at = rest_.find(end, 2);
        copy(at == std::string_view::npos ? rest_.size() : at + end.size());
    }

    std::string_view rest_;
    bool in_brackets_ = false;
    int nesting_ = 0;
};

}  // namespace

Result<PrivacyPattern> PrivacyPattern::compile(std::string_view pattern) {
    const UnicodeRewrite rewrite(pattern);
    if (rewrite.deepest_nesting > kDeepestNesting) return fail("groups nest deeper than {}", kDeepestNesting);

    // RE2 judges every pattern, so that the same syntax is allowed whichever engine matches it.
    RE2::Options options;
    // The error is returned to the caller; RE2 would otherwise log it as well.
    options.set_log_errors(false);
    options.set_max_mem(kMostCompiledBytes);
    auto linear = std::make_shared<const RE2>(rewrite.text, options);
    if (!linear->ok()) return fail(linear->error());
    if (!rewrite.is_beyond_re2) return PrivacyPattern(std::move(linear));

    HL_TRY_ASSIGN(Regex backtracking, Regex::compile(rewrite.text));
    return PrivacyPattern(std::move(backtracking));
}

bool PrivacyPattern::is_match(std::string_view text) const {
    if (const auto* backtracking = std::get_if<Regex>(&engine_))
        return backtracking->is_match(text).value_or(true);
    return RE2::PartialMatch(text, *std::get<std::shared_ptr<const RE2>>(engine_));
}

}  // namespace hl::datastore
