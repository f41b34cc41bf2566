/*
 * Parses program text by recursive descent, with one rule method for each construct. `parse` runs
 * `statements`, which descends through `expression`, `operand` and `term`, and these come back to
 * `expression` for whatever stands in brackets. The rules share `token_`, the next unread token,
 * and `depth_`, the number of brackets open around it. A rule that gives false has already filled
 * `error_`, so its callers must return at once without reading further.
 */
#include "hl-query/parser.h"

#include <fmt/format.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <utility>

#include "hl-base/text.h"

namespace hl::query {
namespace {

using enum TokenKind;

// Holds one bit for each token kind, so that a membership test is a mask and a union is a bitwise
// or. The numeric value of a kind must therefore stay below 32.
class TokenSet {
public:
    constexpr TokenSet(std::initializer_list<TokenKind> kinds) {
        for (const TokenKind kind : kinds) bits_ |= bit(kind);
    }

    [[nodiscard]] constexpr bool contains(TokenKind kind) const { return (bits_ & bit(kind)) != 0; }

    constexpr TokenSet operator|(TokenSet other) const {
        other.bits_ |= bits_;
        return other;
    }

private:
    static constexpr std::uint32_t bit(TokenKind kind) { return std::uint32_t{1} << static_cast<int>(kind); }

    std::uint32_t bits_ = 0;
};

// Clients rely on the texts of syntax errors, which are those of the grammar's LALR(1) automaton. That has
// one state for the end of an operand, an item or a statement wherever it stands. So the parser first holds
// the next token against what may follow such a thing anywhere, and only then against what may follow it
// here.
constexpr TokenSet kOperators{Equals, Minus, Percent, Plus, Slash, Star};
constexpr TokenSet kOperandStart{Bool, Ident, LBrace, LBracket, LParen, Minus, Number, String};
constexpr TokenSet kStatementStart = kOperandStart | TokenSet{If, Return, Semi};
constexpr TokenSet kAfterOperand = kOperators | TokenSet{Comma, LBrace, RBrace, RBracket, RParen, Semi};
constexpr TokenSet kAfterName = kAfterOperand | TokenSet{LParen};
// For a name that begins a statement. It has `Assign`, which no later name may be followed by, and
// lacks the closers and the comma, because no bracket can be open between the start of a statement
// and its first name.
constexpr TokenSet kAfterLeadingName = kOperators | TokenSet{Assign, LParen, Semi};
constexpr TokenSet kAfterStatement = kStatementStart | TokenSet{RBrace, End};
constexpr TokenSet kAfterBranch = kAfterStatement | TokenSet{Else, ElseIf};

// Lists the names in the order of the enumeration, which must end with `End` for the loop to reach
// all kinds. Two names are joined as "`RBrace` or `String`", and from three on commas are added,
// as in "`Slash`, or `Star`".
std::string expectation_text(TokenSet allowed) {
    std::vector<std::string> names;
    for (int i = 0; i <= static_cast<int>(End); ++i) {
        const auto kind = static_cast<TokenKind>(i);
        if (allowed.contains(kind)) {
            names.push_back(fmt::format("{0}{1}{0}", kind == End ? "" : "`", token_kind_name(kind)));
        }
    }
    if (names.size() > 1) names.back().insert(0, "or ");
    return fmt::format("expected {}", fmt::join(names, names.size() > 2 ? ", " : " "));
}

std::optional<Operator> operator_of(TokenKind kind) {
    switch (kind) {
        case Plus: return Operator::Add;
        case Minus: return Operator::Sub;
        case Star: return Operator::Mul;
        case Slash: return Operator::Div;
        case Percent: return Operator::Mod;
        case Equals: return Operator::Equal;
        default: return std::nullopt;
    }
}

// Each rule builds its node in place and gives false at the first error, which `error_` then holds. Results
// that carried nodes and errors would take several times the stack for each level of nesting.
class Parser {
public:
    explicit Parser(std::string_view text) : lexer_(text), token_(lexer_.next_token()) {}

    Result<Program, SyntaxError> parse() && {
        Program program;
        if (!statements(End, program.statements)) return fail(std::move(error_));
        return program;
    }

private:
    // Up to `closer`, which stays unread.
    bool statements(TokenKind closer, std::vector<Expr>& out) {
        // `state` is what may follow the previous statement anywhere, and the second check narrows
        // that to this block. After `x;` at the top level, `)` fails the first check and its
        // message lists `RBrace`, while `}` passes the first, fails the second and gets a message
        // without it.
        TokenSet state = kStatementStart | TokenSet{closer};
        while (expect(state) && expect(kStatementStart | TokenSet{closer})) {
            // Where the tokens end before the text does, the program is only the start of what was sent.
            if (token_.kind == closer) return closer != End || lexer_.exhausted() || reject(state);
            // Must be set before the statement is parsed, because `conditional` may widen it to
            // `kAfterBranch`.
            state = kAfterStatement;
            if (accept(Semi)) continue;
            Expr& statement = out.emplace_back();
            if (!(accept(If) ? conditional(statement, state) : simple_statement(statement))) break;
        }
        return false;
    }

    // Sets `follow` when further branches could have come.
    bool conditional(Expr& out, TokenSet& follow) {
        auto& branches = out.node.emplace<Expr::If>();
        do {
            if (!expression(branches.conditions.emplace_back(), {LBrace})) return false;
            if (!block(branches.blocks.emplace_back())) return false;
        } while (accept(ElseIf));
        if (!accept(Else)) {
            // The next token is neither `elif` nor `else`, as both were just tried. The wider set
            // thus accepts nothing new and only adds the two names to an error such as that for
            // `if a {} *`.
            follow = kAfterBranch;
            return true;
        }
        // An `else` is stored as a branch whose condition is true, which keeps conditions and
        // blocks paired by index: `if a {} else {}` gives the conditions a and true, and two
        // blocks.
        branches.conditions.emplace_back().node = Expr::Literal{QueryValue(true)};
        // The brace needs its own check here. In the loop above, `expression` has already made
        // sure of it.
        return expect({LBrace}) && block(branches.blocks.emplace_back());
    }

    bool block(std::vector<Expr>& out) { return open() && statements(RBrace, out) && close(); }

    bool simple_statement(Expr& out) {
        // A return is an assignment to `kReturnVariable`, and its value may itself be an
        // assignment: `return x = 1;` gives two nested `Assign` nodes.
        Expr* target = accept(Return) ? &assignment(out, std::string(kReturnVariable)) : &out;
        if (token_.kind == Ident) {
            // A copy of the lexer looks one token past the name, which leaves `lexer_` and
            // `token_` where they are.
            const Token next = Lexer(lexer_).next_token();
            if (!kAfterLeadingName.contains(next.kind)) {
                // `reject` reports the current token, so the name is passed first to put the blame
                // on the token after it.
                advance();
                return reject(kAfterLeadingName);
            }
            if (next.kind == Assign) {
                target = &assignment(*target, take_text());
                advance();
            }
        }
        return expression(*target, {Semi}) && accept(Semi);
    }

    // Gives the place of the value.
    static Expr& assignment(Expr& out, std::string name) {
        out.node = Expr::Assign{std::move(name), std::make_unique<Expr>()};
        return *std::get<Expr::Assign>(out.node).value;
    }

    // Ends before one of `follow`.
    bool expression(Expr& out, TokenSet follow) {
        if (!operand(out)) return false;
        // Operators are gathered in reading order without precedence: `1 + 2 * 3` becomes one
        // chain with the operands 1, 2, 3 and the operators Add, Mul. A lone operand stays in
        // `out` without a chain around it.
        if (kOperators.contains(token_.kind)) {
            Expr::Chain chain;
            chain.operands.push_back(std::move(out));
            while (const auto op = operator_of(token_.kind)) {
                advance();
                chain.operators.push_back(*op);
                if (!operand(chain.operands.emplace_back())) return false;
            }
            out = Expr{.node = std::move(chain)};
        }
        // No operator can be next here, since the loop has consumed them all. They are in the set
        // so that the message names them, as for `x = 1 )`.
        return expect(kOperators | follow);
    }

    // The last check uses the set that holds for operands anywhere, so `f(1)(2)` is refused here,
    // while a closer that is wrong only for this place is left for `expression` to refuse.
    bool operand(Expr& out) { return expect(kOperandStart) && term(out) && expect(kAfterOperand); }

    bool term(Expr& out) {
        switch (token_.kind) {
            case Ident: return variable_or_call(out);
            // Brackets leave no node of their own. In `(a + b) * c` the inner chain is built in
            // `out` and then becomes the first operand of the outer one.
            case LParen: return open() && expression(out, {RParen}) && close();
            case LBracket: return items(RBracket, out.node.emplace<Expr::List>().items);
            case LBrace: return dict(out.node.emplace<Expr::Dict>());
            default: return literal(out.node.emplace<Expr::Literal>().value);
        }
    }

    bool variable_or_call(Expr& out) {
        std::string name = take_text();
        if (token_.kind != LParen) {
            out.node = Expr::Var{std::move(name)};
            return expect(kAfterName);
        }
        auto& call = out.node.emplace<Expr::Call>();
        call.name = std::move(name);
        return items(RParen, call.arguments);
    }

    // A minus sign belongs to a number literal only, so `-2` is one literal and `-x` is refused at
    // the name.
    bool literal(QueryValue& out) {
        const bool negative = accept(Minus);
        if (negative && !expect({Number})) return false;
        switch (token_.kind) {
            case Number: out = QueryValue(negative ? -token_.number : token_.number); break;
            case Bool: out = QueryValue(token_.flag); break;
            // The token is a string here, because `operand` has checked the start and `term` has
            // sent the other kinds elsewhere.
            default: out = QueryValue(std::move(token_.text)); break;
        }
        advance();
        return true;
    }

    bool items(TokenKind closer, std::vector<Expr>& out) {
        if (!open() || !expect(kOperandStart | TokenSet{closer})) return false;
        if (token_.kind == closer) return close();
        do {
            // Both closers are allowed at first, whichever bracket was opened. The check after the
            // loop then refuses the wrong one, so `[1)` is told to expect `Comma` or `RBracket`.
            if (!expression(out.emplace_back(), {Comma, RBracket, RParen})) return false;
        } while (accept(Comma));
        return expect({Comma, closer}) && close();
    }

    bool dict(Expr::Dict& out) {
        if (!open() || !expect({RBrace, String})) return false;
        if (token_.kind == RBrace) return close();
        std::map<std::string, std::size_t> positions;
        do {
            if (!expect({String})) return false;
            // A repeated key keeps its first position and takes the last value: `{"a": 1, "b": 2,
            // "a": 3}` gives the keys a, b and the values 3, 2.
            const auto [entry, is_new] = positions.try_emplace(take_text(), out.keys.size());
            if (is_new) {
                out.keys.push_back(entry->first);
                out.values.emplace_back();
            }
            if (!expect({Colon})) return false;
            advance();
            if (!expression(out.values[entry->second], {Comma, RBrace})) return false;
        } while (accept(Comma));
        // `expression` stopped before a comma or a brace and `accept` took any comma, so this
        // passes the closing brace.
        return close();
    }

    // These two pass the opening and the closing bracket.
    bool open() {
        // Counts before it moves on, so the error shows the bracket that is one level too deep.
        // Neither method looks at the kind of the token, which the caller must have checked.
        if (++depth_ > kMaxNesting) return reject_nesting();
        advance();
        return true;
    }
    bool close() {
        --depth_;
        advance();
        return true;
    }

    void advance() { token_ = lexer_.next_token(); }

    std::string take_text() { return std::exchange(token_, lexer_.next_token()).text; }

    bool accept(TokenKind kind) {
        if (token_.kind != kind) return false;
        advance();
        return true;
    }

    // Leaves the token unread.
    bool expect(TokenSet allowed) { return allowed.contains(token_.kind) || reject(allowed); }

    bool reject(TokenSet allowed) {
        // The token is moved out, so nothing may read `token_` after a rejection.
        error_ = {std::move(token_), expectation_text(allowed)};
        return false;
    }

    bool reject_nesting() {
        error_ = {std::move(token_), fmt::format("expected at most {} levels of nesting", kMaxNesting)};
        return false;
    }

    // Declared before `token_`, whose initialiser already reads the first token from it.
    Lexer lexer_;
    Token token_;
    std::size_t depth_ = 0;
    SyntaxError error_;
};

}  // namespace

std::string debug_text(const SyntaxError& error) {
    const std::string token =
        error.token.kind == End ? "None" : fmt::format("Some({})", debug_text(error.token));
    return fmt::format("({}, {})", token, quoted_text(error.expected));
}

Result<Program, SyntaxError> parse_program(std::string_view text) {
    return Parser(text).parse();
}

}  // namespace hl::query
