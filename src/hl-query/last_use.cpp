#include "hl-query/last_use.h"

#include <ranges>
#include <string_view>
#include <unordered_set>

namespace hl::query {
namespace {

// The language has no loops, so one walk from the last statement to the first sees every later read.
class Marker {
public:
    void operator()(std::vector<Expr>& in_order_of_evaluation) {
        for (auto& expr : std::ranges::reverse_view(in_order_of_evaluation)) {
            std::visit(*this, expr.node);
        }
    }

    void operator()(Expr::Literal&) {}
    void operator()(Expr::Chain& chain) { (*this)(chain.operands); }
    void operator()(Expr::List& list) { (*this)(list.items); }
    void operator()(Expr::Dict& dict) { (*this)(dict.values); }

    // Built-ins read the interval without the program naming it.
    void operator()(Expr::Var& var) {
        var.last_use = read_later_.insert(var.name).second && var.name != kIntervalVariable;
    }

    // The name is looked up after the arguments.
    void operator()(Expr::Call& call) {
        read_later_.insert(call.name);
        (*this)(call.arguments);
    }

    // Inside a block the assignment may be skipped, and later reads then see the earlier value.
    void operator()(Expr::Assign& assign) {
        if (open_blocks_ == 0) read_later_.erase(assign.name);
        std::visit(*this, assign.value->node);
    }

    void operator()(Expr::If& branches) {
        ++open_blocks_;
        for (std::size_t i = branches.blocks.size(); i-- > 0;) {
            (*this)(branches.blocks[i]);
            std::visit(*this, branches.conditions[i].node);
        }
        --open_blocks_;
    }

private:
    std::unordered_set<std::string_view> read_later_{kReturnVariable};
    std::size_t open_blocks_ = 0;
};

}  // namespace

void mark_last_uses(Program& program) {
    Marker()(program.statements);
}

}  // namespace hl::query
