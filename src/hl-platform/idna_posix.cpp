#include "hl-platform/idna.h"

#include <idn2.h>

#include <memory>

#include "hl-base/text.h"

namespace hl::platform {
namespace {

std::optional<std::string> convert(const std::string& domain, int flags) {
    char* ascii = nullptr;
    if (::idn2_to_ascii_8z(domain.c_str(), &ascii, flags | IDN2_NFC_INPUT) != IDN2_OK) return std::nullopt;
    const std::unique_ptr<char, decltype(&::idn2_free)> owner(ascii, ::idn2_free);
    return ascii;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
    if (contains(domain, std::string_view("\0", 1))) return std::nullopt;
    // Browsers keep "ß", and also accept symbols, which the library allows only under the older rules.
    if (auto ascii = convert(std::string(domain), IDN2_NONTRANSITIONAL)) return ascii;
    return convert(std::string(domain), IDN2_TRANSITIONAL);
}

}  // namespace hl::platform
