/*
 * Pins down the syntax errors that the parser gives: which token is blamed, where it stands, and
 * which tokens are listed as expected. Most expectations are whole error texts compared through
 * `error_text`, while the table of the first test is reduced to bare names to stay readable.
 */
#include "hl-query/parser.h"

#include <gtest/gtest.h>

#include "hl-base/text.h"

namespace hl::query {
namespace {

// An accepted program gives a text too, so that one comparison covers both results and a failing
// test shows the error itself.
std::string error_text(std::string_view text) {
    const auto program = parse_program(text);
    return program ? "accepted" : debug_text(program.error());
}

// The first two cases differ only in the refused token, yet `RBrace` is listed just for `)`. That
// one fails the check for the end of any statement, while `}` passes it and fails the narrower
// check for the top level.
TEST(Parser, ExpectsWhatTheMergedStateOfTheGrammarAllows) {
    // A text, and the names in its error. "^" stands before the token that is refused.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"x; ^}", "Bool Ident If LBrace LBracket LParen Minus Number Return Semi String End"},
        {"x; ^)", "Bool Ident If LBrace LBracket LParen Minus Number RBrace Return Semi String End"},
        {"if a {} else {} ^elif",
         "Bool Ident If LBrace LBracket LParen Minus Number RBrace Return Semi String End"},
        {"if a {} ^*",
         "Bool Else ElseIf Ident If LBrace LBracket LParen Minus Number RBrace Return Semi String End"},
        {"if a { x; ^", "Bool Ident If LBrace LBracket LParen Minus Number RBrace Return Semi String"},
        {"return x ^)", "Assign Equals LParen Minus Percent Plus Semi Slash Star"},
        {"a = b ^= c;",
         "Comma Equals LBrace LParen Minus Percent Plus RBrace RBracket RParen Semi Slash Star"},
        {"f(1)^(2);", "Comma Equals LBrace Minus Percent Plus RBrace RBracket RParen Semi Slash Star"},
        {"x = 1 ^);", "Equals Minus Percent Plus Semi Slash Star"},
        {"[1,^];", "Bool Ident LBrace LBracket LParen Minus Number String"},
        {"f(^,);", "Bool Ident LBrace LBracket LParen Minus Number RParen String"},
        {"[^,];", "Bool Ident LBrace LBracket LParen Minus Number RBracket String"},
        {"{^x: 1};", "RBrace String"},
        {"-^x;", "Number"},
        {"if 1^;", "Equals LBrace Minus Percent Plus Slash Star"},
        {"if a {} else ^if b {}", "LBrace"},
        {"(a^, b);", "Equals Minus Percent Plus RParen Slash Star"},
        {"[1^;", "Comma Equals Minus Percent Plus RBracket RParen Slash Star"},
        {"[1^);", "Comma RBracket"},
        {"f(1^];", "Comma RParen"},
        {R"({"a" ^1};)", "Colon"},
        {R"({"a": 1,^};)", "String"},
        {R"({"a": 1^;)", "Comma Equals Minus Percent Plus RBrace Slash Star"},
    };
    for (const auto& [marked, names] : cases) {
        const auto program = parse_program(replace_all(marked, "^", ""));
        ASSERT_FALSE(program) << marked;
        // Without its marker the text has the refused token at the offset where the marker stood:
        // `x; ^}` is parsed as `x; }` and must report 3. Where the marker comes last, the end
        // token is expected at the length of the text.
        EXPECT_EQ(program.error().token.span.lo, marked.find('^')) << marked;
        // Brings the message to the form of the table, so that "expected `RBrace` or `String`"
        // becomes "expected RBrace String".
        std::string listed =
            replace_all(replace_all(program.error().expected, " or ", " "), "end of file", "End");
        std::erase_if(listed, [](char c) { return c == '`' || c == ','; });
        EXPECT_EQ(listed, "expected " + std::string(names)) << marked;
    }
}

// Among the details held here are that `\r\n` counts as one line end, that a line break inside a
// string leaves the line number alone, and that `elifx` is a name and not the keyword with
// something after it.
TEST(Parser, ShowsTheTokenAndItsPlace) {
    const std::pair<const char*, const char*> cases[] = {
        {"x = 1;\r\n# c\n-;", R"~((Some((Semi, Span { lo: 13, hi: 14, line: 3 })), "expected `Number`"))~"},
        {"{\"a\nb\" 10000000000000000.",
         R"~((Some((Number(1e16), Span { lo: 7, hi: 25, line: 1 })), "expected `Colon`"))~"},
        {"{elifx",
         R"~((Some((Ident("elifx"), Span { lo: 1, hi: 6, line: 1 })), "expected `RBrace` or `String`"))~"},
        {"-True", R"~((Some((Bool(true), Span { lo: 1, hi: 5, line: 1 })), "expected `Number`"))~"},
        {"-\"\t\"", R"~((Some((String("\t"), Span { lo: 1, hi: 4, line: 1 })), "expected `Number`"))~"},
        {"x",
         R"~((None, "expected `Assign`, `Equals`, `LParen`, `Minus`, `Percent`, `Plus`, `Semi`, `Slash`, or `Star`"))~"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(error_text(text), expected);
}

TEST(Parser, RefusesAProgramOfWhichOnlyTheStartIsMadeOfTokens) {
    const std::string after_statement =
        "(None, \"expected `Bool`, `Ident`, `If`, `LBrace`, `LBracket`, `LParen`, `Minus`, `Number`, "
        "`RBrace`, "
        "`Return`, `Semi`, `String`, or end of file\")";
    // The tokens end at the `!` or at the unclosed quote, so the parser sees the end of the
    // program while the lexer still has text left. The error then shows `None` and lists what may
    // follow a statement.
    EXPECT_EQ(error_text("return 1; ! x = 2;"), after_statement);
    EXPECT_EQ(error_text("return 1; \"abc"), after_statement);
    // Nothing has been parsed before the first character, so the set is that for the start of a
    // program, which has no `RBrace`.
    EXPECT_EQ(error_text("é = 1;"), replace_all(after_statement, "`RBrace`, ", ""));
    // In a comment the same characters are skipped, and the lexer reaches the end of the text.
    EXPECT_EQ(error_text("return 1; # ! \""), "accepted");

    // A program that is incomplete there fails as if the text had ended.
    EXPECT_EQ(error_text("return 1 !;"), error_text("return 1"));
    // An open block refuses the end token in any case, so the unread rest makes no difference to
    // the message.
    EXPECT_EQ(error_text("if a { x; ! }"), error_text("if a { x;"));
}

}  // namespace
}  // namespace hl::query
