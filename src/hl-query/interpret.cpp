/*
 * Runs a parsed program statement by statement over one table of variables, then answers with what
 * that table holds under the return variable, together with the intervals recorded on the way.
 * `eval_expr` picks the `eval` for a node, and those call it again for the nodes inside, so the
 * recursion goes as deep as the expression is nested. A failure travels back as a result and ends
 * the run. The deadline is looked at between statements, so a single call or operator is not
 * interrupted.
 */
#include "hl-query/interpret.h"

#include <span>
#include <utility>

#include "hl-query/environment.h"
#include "hl-query/functions.h"
#include "hl-query/operators.h"

namespace hl::query {
namespace {

using Evaluated = QueryResult<QueryValue>;

auto out_of_time(std::string_view next_step) {
    return failure(
        FailureKind::TimeBudgetExceeded,
        "query stopped before {}: time budget exceeded (split the query into shorter timeperiods, or "
        "raise query_timeout_secs)",
        next_step);
}

// Literals need this check because values can share their parts: each `x = [x, x];` adds one small
// list but doubles the number of items counted.
Evaluated within_bounds(QueryValue value) {
    HL_TRY(check_extent(value.extent()));
    return value;
}

class Interpreter {
public:
    Interpreter(const TimeInterval& period, const datastore::DatastoreHandle& datastore, Deadline deadline,
                PeriodMemory* memory)
        : datastore_(datastore), deadline_(deadline), memory_(memory) {
        // The interval and the built-ins live in the same table as the program's own variables, so
        // a program can read, copy and overwrite them by name.
        variables_.emplace(kIntervalVariable, format_time_interval(period));
        register_builtins(variables_);
    }

    // Moves the result and the reads out of the interpreter, which is why it is called on a
    // temporary and can run once.
    QueryResult<QueryOutcome> run(std::span<const Expr> statements) && {
        for (std::size_t i = 0; i < statements.size(); ++i) {
            if (past_deadline()) {
                return out_of_time(fmt::format("statement {} of {}", i + 1, statements.size()));
            }
            HL_TRY(eval_expr(statements[i]));
        }
        // Looked up after the last statement, since a return does not stop the run: `return 1;
        // RETURN = RETURN + 1;` answers 2.
        const auto result = variables_.find(kReturnVariable);
        if (result == variables_.end()) return fail(QueryFailure{FailureKind::EmptyQuery});
        return QueryOutcome{std::move(result->second), std::move(reads_)};
    }

private:
    Evaluated eval_expr(const Expr& expr) {
        return std::visit([this](const auto& node) { return eval(node); }, expr.node);
    }

    Evaluated eval(const Expr::Literal& literal) { return literal.value; }

    Evaluated eval(const Expr::Var& var) {
        HL_TRY_ASSIGN(QueryValue* const value, find(var.name));
        // A last read takes the value out and leaves an empty one under the name, so the reader
        // may become its only holder. A read wrongly marked as last would make later ones see that
        // empty value, not a failure.
        return var.last_use ? std::exchange(*value, {}) : *value;
    }

    Evaluated eval(const Expr::Chain& chain) {
        Evaluated left = eval_expr(chain.operands.front());
        // Operator `i` stands between operands `i` and `i + 1`, and none binds tighter than
        // another: `1 + 2 * 3` is 3 and then 9. After a failed step the operands that remain are
        // not evaluated.
        for (std::size_t i = 0; left && i < chain.operators.size(); ++i) {
            HL_TRY_ASSIGN(const QueryValue right, eval_expr(chain.operands[i + 1]));
            left = apply_operator(chain.operators[i], std::move(*left), right);
        }
        return left;
    }

    Evaluated eval(const Expr::List& literal) {
        List list;
        for (const Expr& item : literal.items) {
            HL_TRY_ASSIGN(QueryValue value, eval_expr(item));
            list.push_back(std::move(value));
        }
        return within_bounds(QueryValue(std::move(list)));
    }

    Evaluated eval(const Expr::Dict& literal) {
        Dict dict;
        for (std::size_t i = 0; i < literal.keys.size(); ++i) {
            HL_TRY_ASSIGN(dict[literal.keys[i]], eval_expr(literal.values[i]));
        }
        return within_bounds(QueryValue(std::move(dict)));
    }

    Evaluated eval(const Expr::Call& expr) {
        Call call{{}, variables_, datastore_, reads_, memory_};
        // The arguments come before the lookup of the name, so `missing(absent)` reports `absent`.
        // The marking of last uses counts on this order.
        for (const Expr& argument : expr.arguments) {
            HL_TRY_ASSIGN(call.arguments.emplace_back(), eval_expr(argument));
        }
        HL_TRY_ASSIGN(const QueryValue* callee, find(expr.name));
        if (callee->as_function() == nullptr) return fail(QueryFailure{FailureKind::InvalidType, expr.name});
        return callee->as_function()->handler(call);
    }

    Evaluated eval(const Expr::Assign& assign) {
        HL_TRY_ASSIGN(variables_[assign.name], eval_expr(*assign.value));
        return QueryValue();
    }

    Evaluated eval(const Expr::If& branches) {
        for (std::size_t i = 0; i < branches.conditions.size(); ++i) {
            HL_TRY_ASSIGN(const QueryValue condition, eval_expr(branches.conditions[i]));
            // A condition has to be a boolean. `if 1 {}` fails in this comparison and is not taken
            // as true.
            HL_TRY_ASSIGN(const bool holds, query_value_eq(condition, QueryValue(true)));
            if (holds) return run_block(branches.blocks[i]);
        }
        return QueryValue();
    }

    Evaluated run_block(std::span<const Expr> statements) {
        for (const Expr& statement : statements) {
            // A long block is a single statement to `run`, so the deadline is checked here as
            // well.
            if (past_deadline()) return out_of_time("the next statement of an if block");
            HL_TRY(eval_expr(statement));
        }
        return QueryValue();
    }

    // The pointer leads into the table itself, which is what lets a last read empty the entry.
    QueryResult<QueryValue*> find(const std::string& name) {
        const auto binding = variables_.find(name);
        if (binding == variables_.end()) return fail(QueryFailure{FailureKind::VariableNotDefined, name});
        return &binding->second;
    }

    [[nodiscard]] bool past_deadline() const {
        // Without a deadline the answer is false. A deadline equal to the present moment has
        // already passed.
        return deadline_ && std::chrono::steady_clock::now() >= *deadline_;
    }

    const datastore::DatastoreHandle& datastore_;
    Deadline deadline_;
    PeriodMemory* memory_;
    VarEnv variables_;
    std::vector<TimeInterval> reads_;
};

}  // namespace

QueryResult<QueryOutcome> run_program(const Program& program, const TimeInterval& period,
                                      const datastore::DatastoreHandle& datastore, Deadline deadline,
                                      PeriodMemory* memory) {
    return Interpreter(period, datastore, deadline, memory).run(program.statements);
}

}  // namespace hl::query
