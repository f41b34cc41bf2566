#include "hl-platform/idna.h"

#include <array>

#include "hl-base/text.h"
#include "hl-platform/system_win32.h"

namespace hl::platform {

std::optional<std::string> domain_to_ascii(std::string_view domain) {
    const std::wstring wide = widen(domain);
    std::array<wchar_t, 256> ascii;
    const int length = ::IdnToAscii(IDN_ALLOW_UNASSIGNED, wide.data(), static_cast<int>(wide.size()),
                                    ascii.data(), static_cast<int>(ascii.size()));
    if (length == 0) return std::nullopt;
    // Labels that were ASCII already come back as they were.
    return ascii_lower(narrow({ascii.data(), static_cast<std::size_t>(length)}));
}

}  // namespace hl::platform
