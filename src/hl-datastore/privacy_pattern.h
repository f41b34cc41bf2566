#pragma once

#include <memory>
#include <string_view>
#include <variant>

#include "hl-base/regex.h"
#include "hl-base/result.h"

namespace re2 {
class RE2;
}

namespace hl::datastore {

// The pattern of a privacy rule. Whoever names a window chooses the text that it is matched against, so it
// has neither look-around nor back-references and cannot hold the worker up. Classes, case and word
// boundaries follow Unicode. Copies share the compiled code.
class PrivacyPattern {
public:
    [[nodiscard]] static Result<PrivacyPattern> compile(std::string_view pattern);

    // Anywhere in the text. When that cannot be decided within the limit, it is a match: a private title must
    // not get through by being hard.
    [[nodiscard]] bool is_match(std::string_view text) const;

private:
    using Engine = std::variant<std::shared_ptr<const re2::RE2>, Regex>;

    explicit PrivacyPattern(Engine engine) : engine_(std::move(engine)) {}

    Engine engine_;
};

}  // namespace hl::datastore
