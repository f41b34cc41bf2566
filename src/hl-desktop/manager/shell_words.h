#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hl-base/result.h"

namespace hl::desktop {

// Splits as a POSIX shell does, with its quotes, backslashes and "#" comments, but expands nothing. The only
// error is "missing closing quote".
[[nodiscard]] Result<std::vector<std::string>> split_shell_words(std::string_view text);

}  // namespace hl::desktop
