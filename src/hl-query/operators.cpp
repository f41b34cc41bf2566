/*
 * Evaluates one binary operator of the query language on two values. Addition chooses its meaning
 * by the kind of its operands, equality also takes values that are not numbers, and the remaining
 * operators share one check for numbers. A mismatch of kinds comes back as a failure and not as an
 * exception.
 */
#include "hl-query/operators.h"

#include <cmath>

namespace hl::query {
namespace {

QueryResult<QueryValue> add(QueryValue left, const QueryValue& right) {
    if (left.kind() == ValueKind::Number) {
        if (right.kind() == ValueKind::Number) return QueryValue(*left.as_number() + *right.as_number());
        return failure(FailureKind::InvalidType,
                       "Cannot use + on something that is not a number with a number!");
    }
    if (left.kind() != ValueKind::String && left.kind() != ValueKind::List) {
        return failure(FailureKind::InvalidType,
                       "Cannot use + on something that is not a number, list or string!");
    }
    // From here on both operands are strings or both are lists, so the reads of `right` below need
    // no null check.
    if (right.kind() != left.kind()) {
        return failure(FailureKind::InvalidType, "Cannot use + on something that is not a list with a list!");
    }
    if (left.kind() == ValueKind::String) {
        // The joined length is checked before the text is built, so a sum that is refused costs no
        // allocation.
        HL_TRY(check_extent(text_extent(left.as_string()->size() + right.as_string()->size())));
        return QueryValue(std::move(left).take_string() + *right.as_string());
    }
    HL_TRY(check_joined_extent(left.extent(), right.extent()));
    List list = std::move(left).take_list();
    list.append(*right.as_list());
    return QueryValue(std::move(list));
}

}  // namespace

QueryResult<QueryValue> apply_operator(Operator op, QueryValue left, const QueryValue& right) {
    if (op == Operator::Add) return add(std::move(left), right);
    if (op == Operator::Equal) {
        HL_TRY_ASSIGN(const bool equal, query_value_eq(left, right));
        return QueryValue(equal);
    }

    const double* a = left.as_number();
    const double* b = right.as_number();
    if (a == nullptr || b == nullptr) {
        return failure(FailureKind::InvalidType, "Cannot sub something that is not a number!");
    }
    if (op == Operator::Sub) return QueryValue(*a - *b);
    if (op == Operator::Mul) return QueryValue(*a * *b);
    if (op == Operator::Mod) return QueryValue(std::fmod(*a, *b));
    // Only division is left at this point. The comparison also catches -0.0, for which 1 / -0.0
    // would otherwise give negative infinity.
    if (*b == 0) return failure(FailureKind::MathError, "Tried to divide by zero!");
    return QueryValue(*a / *b);
}

}  // namespace hl::query
