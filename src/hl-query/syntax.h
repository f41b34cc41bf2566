// The syntax tree of a program.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hl-query/value.h"

namespace hl::query {

inline constexpr std::string_view kReturnVariable = "RETURN";
inline constexpr std::string_view kIntervalVariable = "TIMEINTERVAL";

enum class Operator { Add, Sub, Mul, Div, Mod, Equal };

// Only brackets and blocks deepen the tree, and the parser bounds those, so code may walk it recursively.
struct Expr {
    struct Literal {
        QueryValue value;  // a boolean, a number or a text
    };
    struct Var {
        std::string name;
        bool last_use = false;  // nothing reads this value of the variable again, so it may be taken
    };
    // All operators have one precedence and associate to the left, so any number of them is one flat node.
    struct Chain {
        std::vector<Expr> operands;
        std::vector<Operator> operators;  // one fewer
    };
    struct List {
        std::vector<Expr> items;
    };
    struct Dict {
        std::vector<std::string> keys;  // each once
        std::vector<Expr> values;
    };
    struct Call {
        std::string name;
        std::vector<Expr> arguments;
    };
    // Also `return x`, which is `RETURN = x`.
    struct Assign {
        std::string name;
        std::unique_ptr<Expr> value;
    };
    struct If {
        std::vector<Expr> conditions;  // that of an `else` is the literal true
        std::vector<std::vector<Expr>> blocks;
    };

    std::variant<Literal, Var, Chain, List, Dict, Call, Assign, If> node;
};

struct Program {
    std::vector<Expr> statements;
};

}  // namespace hl::query
