#include "hl-program/profile.h"

#include <algorithm>

#include "hl-base/text.h"
#include "hl-base/utf8.h"

namespace hl::program {
namespace {

constexpr std::size_t kMaxNameLength = 32;

bool is_name_character(char c) {
    return is_ascii_alphanumeric(c) || c == '-' || c == '_';
}

std::string_view first_character(std::string_view text) {
    return text.substr(0, utf8::decode(text).length);
}

}  // namespace

Result<> validate_profile_name(std::string_view name, ProfileStart start) {
    if (name.empty()) return fail("profile name must not be empty");
    if (name.size() > kMaxNameLength) {
        return fail("profile name too long ({} chars, max {})", name.size(), kMaxNameLength);
    }
    const bool digit_allowed = start == ProfileStart::LetterOrDigit;
    if (!is_ascii_letter(name.front()) && !(digit_allowed && is_ascii_digit(name.front()))) {
        return fail("profile name must start with a {}, got '{}'",
                    digit_allowed ? "letter or digit" : "letter", first_character(name));
    }
    if (const auto* const bad = std::ranges::find_if_not(name, is_name_character); bad != name.end()) {
        return fail("invalid character '{}' in profile name", first_character({bad, name.end()}));
    }
    if (name != ascii_lower(name)) return fail("profile name must be lowercase");
    return {};
}

}  // namespace hl::program
