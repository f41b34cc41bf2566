#pragma once

#include <string>
#include <string_view>

#include "hl-base/result.h"
#include "hl-query/lexer.h"
#include "hl-query/syntax.h"

namespace hl::query {

// Of groups, lists, dictionaries, calls and blocks within each other. Parsing and running recurse once for
// each level, and a thread may have as little as 1 MiB of stack.
inline constexpr std::size_t kMaxNesting = 256;

struct SyntaxError {
    Token token;  // the first that cannot continue a program
    std::string expected;
};

// As clients see it: (Some((Semi, Span { lo: 4, hi: 5, line: 1 })), "expected `Colon`").
[[nodiscard]] std::string debug_text(const SyntaxError& error);

[[nodiscard]] Result<Program, SyntaxError> parse_program(std::string_view text);

}  // namespace hl::query
