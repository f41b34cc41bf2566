#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hl::platform {

// An international domain name in lower-case ASCII: "Bücher.example" is "xn--bcher-kva.example". None when
// the name is not allowed.
[[nodiscard]] std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace hl::platform
