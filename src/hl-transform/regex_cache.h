#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "hl-base/regex.h"

namespace hl::transform {

// The patterns that were compiled most recently. Any thread may use it.
class RegexCache {
public:
    explicit RegexCache(std::size_t capacity) : capacity_(capacity) {}

    // The compiled pattern outlives its place in the cache. One that does not compile is not kept.
    [[nodiscard]] Result<std::shared_ptr<const Regex>> compile(std::string_view pattern);

private:
    struct Entry {
        std::string pattern;
        std::shared_ptr<const Regex> regex;
    };

    const std::size_t capacity_;
    std::mutex mutex_;
    std::list<Entry> entries_;  // the most recently used first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

// The one cache that all queries share: dashboards send the same rules with every request.
[[nodiscard]] RegexCache& classify_regex_cache();

}  // namespace hl::transform
