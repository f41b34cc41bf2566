/*
 * Hands out compiled patterns from a list in order of use, with an index to find them by text. One
 * lock covers the lookup, the compiling and the eviction.
 */
#include "hl-transform/regex_cache.h"

namespace hl::transform {

Result<std::shared_ptr<const Regex>> RegexCache::compile(std::string_view pattern) {
    const std::scoped_lock lock(mutex_);
    if (const auto found = index_.find(pattern); found != index_.end()) {
        // Splicing moves the entry without invalidating its iterator, so the index stays right.
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->regex;
    }

    HL_TRY_ASSIGN(Regex regex, Regex::compile(pattern));
    entries_.push_front({std::string(pattern), std::make_shared<const Regex>(std::move(regex))});
    // The key must view the entry's own string, as the caller's text may be gone later.
    index_.emplace(entries_.front().pattern, entries_.begin());
    if (entries_.size() > capacity_) {
        // Goes before pop_back, which destroys the string that the key views.
        index_.erase(entries_.back().pattern);
        entries_.pop_back();
    }
    return entries_.front().regex;
}

RegexCache& classify_regex_cache() {
    // Never destroyed: the program may end while a query still runs.
    static auto* const cache = new RegexCache(512);
    return *cache;
}

}  // namespace hl::transform
