// UTF-16, as Windows has it: a name may hold a lone surrogate. In UTF-8 such a unit gets the three bytes that
// its value would have, so the text is ill formed and yet converts back without loss.
#pragma once

#include <string>
#include <string_view>

namespace hl::platform {

// Other ill-formed bytes become U+FFFD.
[[nodiscard]] std::wstring widen(std::string_view text);
[[nodiscard]] std::string narrow(std::wstring_view text);

}  // namespace hl::platform
