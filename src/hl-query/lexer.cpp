/*
 * Cuts the text of a query into tokens, one for each call of `next_token`. That skips blanks and
 * comments, lets `read_token` choose a reader by the first character, and moves on by the length
 * the reader gives back. A length of 0 leaves the token as `End` and the position where it was, so
 * further calls give `End` again, and `exhausted` tells the end of the text from a place where no
 * token begins. The names and debug texts are what syntax errors show.
 */
#include "hl-query/lexer.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>

#include "hl-base/number.h"
#include "hl-base/text.h"

namespace hl::query {
namespace {

struct Spelling {
    std::string_view text;
    TokenKind kind;
};

// Compared with a whole word and by exact case, so `TRUE` and `iffy` are identifiers.
constexpr auto kKeywords = std::to_array<Spelling>({{"if", TokenKind::If},
                                                    {"elif", TokenKind::ElseIf},
                                                    {"else", TokenKind::Else},
                                                    {"return", TokenKind::Return},
                                                    {"true", TokenKind::Bool},
                                                    {"True", TokenKind::Bool},
                                                    {"false", TokenKind::Bool},
                                                    {"False", TokenKind::Bool}});

// "==" stands before "=", so that the first to match is the longest.
constexpr auto kSymbols = std::to_array<Spelling>({{"==", TokenKind::Equals},
                                                   {"=", TokenKind::Assign},
                                                   {"+", TokenKind::Plus},
                                                   {"-", TokenKind::Minus},
                                                   {"*", TokenKind::Star},
                                                   {"/", TokenKind::Slash},
                                                   {"%", TokenKind::Percent},
                                                   {"(", TokenKind::LParen},
                                                   {")", TokenKind::RParen},
                                                   {"[", TokenKind::LBracket},
                                                   {"]", TokenKind::RBracket},
                                                   {"{", TokenKind::LBrace},
                                                   {"}", TokenKind::RBrace},
                                                   {",", TokenKind::Comma},
                                                   {":", TokenKind::Colon},
                                                   {";", TokenKind::Semi}});

bool is_word_character(char c) {
    return is_ascii_alphanumeric(c) || c == '_';
}

// Gives the index of the first character from `from` on that does not belong, or the size of the
// text. When nothing belongs, that is `from` itself.
std::size_t end_of_run(std::string_view text, std::size_t from, bool (*belongs)(char)) {
    while (from < text.size() && belongs(text[from])) ++from;
    return from;
}

// Each of these fills in the token at the start of `text` and gives its length; 0 when there is none.

std::size_t read_word(std::string_view text, Token& token) {
    const std::string_view word = text.substr(0, end_of_run(text, 0, is_word_character));
    const auto* const keyword = std::ranges::find(kKeywords, word, &Spelling::text);
    token.kind = keyword != kKeywords.end() ? keyword->kind : TokenKind::Ident;
    token.text = word;
    // Stays false for identifiers and for the other keywords, where it has no meaning.
    token.flag = word == "true" || word == "True";
    return word.size();
}

std::size_t read_number(std::string_view text, Token& token) {
    std::size_t length = end_of_run(text, 0, is_ascii_digit);
    // The point needs no digit after it, so `007.` is a single token of length 4. It does need one
    // before it: `.5` begins no token. A sign is a token of its own.
    if (text.substr(length).starts_with('.')) length = end_of_run(text, length + 1, is_ascii_digit);
    token.kind = TokenKind::Number;
    token.number = parse_double(text.substr(0, length)).value_or(0);
    return length;
}

// A quote after a backslash is content, unless no later quote could close the string: "C:\dir\" is one.
std::size_t read_string(std::string_view text, Token& token) {
    std::size_t close = 0;
    // The search starts at index 1, behind the opening quote, and `close` keeps the latest quote
    // found. In `"C:\dir\"` the one at index 8 follows a backslash, but the search finds no other,
    // so it closes the string with a length of 9. One character back is all that is looked at, so
    // a quote after two backslashes is passed over too.
    for (std::size_t quote = 0; (quote = text.find('"', quote + 1)) != std::string_view::npos;) {
        close = quote;
        if (text[quote - 1] != '\\') break;
    }
    // A closing quote stands at index 1 or later, so 0 means that none was found.
    if (close == 0) return 0;
    token.kind = TokenKind::String;
    // Just the escaped quote is undone. Other backslashes stay, so `\n` remains two characters.
    token.text = replace_all(text.substr(1, close - 1), "\\\"", "\"");
    return close + 1;
}

std::size_t read_token(std::string_view text, Token& token) {
    if (text.empty()) return 0;
    // Digits are word characters too, so this test has to come before the one for words, or `12`
    // would become an identifier. `7x` is read as the number 7 followed by the identifier `x`.
    if (is_ascii_digit(text.front())) return read_number(text, token);
    if (is_word_character(text.front())) return read_word(text, token);
    if (text.front() == '"') return read_string(text, token);
    for (const Spelling& symbol : kSymbols) {
        if (!text.starts_with(symbol.text)) continue;
        token.kind = symbol.kind;
        return symbol.text.size();
    }
    return 0;
}

std::string payload_text(const Token& token) {
    switch (token.kind) {
        case TokenKind::Ident:
        case TokenKind::String: return fmt::format("({})", quoted_text(token.text));
        case TokenKind::Number: return fmt::format("({})", format_double_debug(token.number));
        case TokenKind::Bool: return fmt::format("({})", token.flag);
        // Kinds that carry no value are shown by their name alone.
        default: return "";
    }
}

}  // namespace

std::string_view token_kind_name(TokenKind kind) {
    // Indexed by the value of the enum, so the names must stand in the order of `TokenKind`. A new
    // kind needs its name at the same place, or those behind it shift.
    static constexpr auto kNames = std::to_array<std::string_view>(
        {"Assign", "Bool",     "Colon",  "Comma", "Else",   "ElseIf",  "Equals",     "Ident",  "If",
         "LBrace", "LBracket", "LParen", "Minus", "Number", "Percent", "Plus",       "RBrace", "RBracket",
         "RParen", "Return",   "Semi",   "Slash", "Star",   "String",  "end of file"});
    return kNames.at(static_cast<std::size_t>(kind));
}

std::string debug_text(const Token& token) {
    return fmt::format("({}{}, Span {{ lo: {}, hi: {}, line: {} }})", token_kind_name(token.kind),
                       payload_text(token), token.span.lo, token.span.hi, token.span.line);
}

Token Lexer::next_token() {
    skip_blanks();
    Token token;
    const std::size_t length = read_token(text_.substr(position_), token);
    // Taken after the blanks are skipped and before the position moves, so the span starts at the
    // token itself. For `End` both ends are equal.
    token.span = {position_, position_ + length, line_};
    position_ += length;
    return token;
}

void Lexer::skip_blanks() {
    while (!exhausted()) {
        switch (text_[position_]) {
            // Stops at the line break and not behind it, so that the next round counts the line. A
            // comment on the last line may have no break, and then the size of the text takes the
            // place of `npos`.
            case '#': position_ = std::min(text_.find('\n', position_), text_.size()); break;
            case '\n': ++line_; [[fallthrough]];
            case ' ':
            case '\t':
            case '\r': ++position_; break;
            default: return;
        }
    }
}

}  // namespace hl::query
