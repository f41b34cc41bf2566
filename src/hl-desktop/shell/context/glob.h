#pragma once

#include <string_view>

namespace hl::desktop {

// Whether the whole text fits a pattern in which "*" stands for any run of characters.
[[nodiscard]] bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace hl::desktop
