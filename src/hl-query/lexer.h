#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hl::query {

// In the order in which a syntax error lists what it expected: by name, and the end last.
enum class TokenKind {
    Assign,
    Bool,
    Colon,
    Comma,
    Else,
    ElseIf,
    Equals,
    Ident,
    If,
    LBrace,
    LBracket,
    LParen,
    Minus,
    Number,
    Percent,
    Plus,
    RBrace,
    RBracket,
    RParen,
    Return,
    Semi,
    Slash,
    Star,
    String,
    End,  // of the text, or of as much of it as is made of tokens
};

struct Span {
    std::size_t lo = 0;  // in bytes from the start of the text
    std::size_t hi = 0;
    std::size_t line = 1;
};

struct Token {
    TokenKind kind = TokenKind::End;
    Span span;
    std::string text;   // of an `Ident` or a `String`
    double number = 0;  // of a `Number`
    bool flag = false;  // of a `Bool`
};

[[nodiscard]] std::string_view token_kind_name(TokenKind kind);

// As a syntax error shows it: `(Ident("z"), Span { lo: 6, hi: 7, line: 1 })`.
[[nodiscard]] std::string debug_text(const Token& token);

// The tokens of a text, which it borrows, without blanks and comments.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    // `End` from the first place on where no token begins, be it an unknown character or a string that never
    // closes.
    [[nodiscard]] Token next_token();

    // Whether all of the text has been read.
    [[nodiscard]] bool exhausted() const { return position_ == text_.size(); }

private:
    void skip_blanks();

    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t line_ = 1;
};

}  // namespace hl::query
