#include "hl-query/period_memory.h"

#include <algorithm>

namespace hl::query {

std::vector<Event> PeriodMemory::categorize(std::vector<Event> events,
                                            std::vector<transform::CategoryRule> rules) {
    // A program rarely categorises by more than a few sets of rules; each holds the data that it has met.
    constexpr std::size_t kMostRuleSets = 4;
    auto known = std::ranges::find(categorizers_, rules, &transform::Categorizer::rules);
    if (known == categorizers_.end()) {
        if (categorizers_.size() == kMostRuleSets) categorizers_.erase(categorizers_.begin());
        categorizers_.emplace_back(std::move(rules));
        known = categorizers_.end() - 1;
    }
    std::rotate(known, known + 1, categorizers_.end());
    return categorizers_.back()(std::move(events));
}

}  // namespace hl::query
