#include "hl-desktop/shell/context/glob.h"

#include "hl-base/text.h"

namespace hl::desktop {

bool glob_matches(std::string_view pattern, std::string_view text) {
    const auto literals = split(pattern, "*");
    if (literals.size() == 1) return text == pattern;
    if (!consume_prefix(text, literals.front())) return false;
    for (std::size_t i = 1; i + 1 < literals.size(); ++i) {
        const std::size_t found = text.find(literals[i]);
        if (found == std::string_view::npos) return false;
        text.remove_prefix(found + literals[i].size());
    }
    return text.ends_with(literals.back());
}

}  // namespace hl::desktop
