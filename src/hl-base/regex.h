#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "hl-base/result.h"

namespace hl {

// A compiled backtracking pattern over UTF-8, with look-around and back-references. Classes, word boundaries
// and case follow Unicode, and "$" matches only at the very end. A match that backtracks too much fails with
// an error instead of running on. Copies share the compiled code, and any thread may use them.
class Regex {
public:
    // The whole match, then each group; none for a group that took no part. They point into the text.
    using Captures = std::vector<std::optional<std::string_view>>;

    enum class Anchor { None, WholeText };

    [[nodiscard]] static Result<Regex> compile(std::string_view pattern, Anchor anchor = Anchor::None);

    [[nodiscard]] Result<bool> is_match(std::string_view text) const;

    // The first match at or after the byte `from`; empty when there is none.
    [[nodiscard]] Result<Captures> find(std::string_view text, std::size_t from = 0) const;

    // Replaces the first match, in PCRE2's extended replacement syntax.
    [[nodiscard]] Result<std::string> substitute(std::string_view text, std::string_view replacement) const;

private:
    struct Code;
    explicit Regex(std::shared_ptr<const Code> code) : code_(std::move(code)) {}

    std::shared_ptr<const Code> code_;
};

}  // namespace hl
