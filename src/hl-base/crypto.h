#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hl {

using Sha256Digest = std::array<std::uint8_t, 32>;

[[nodiscard]] Sha256Digest sha256(std::string_view bytes);

// A random version-4 UUID in lower case, with hyphens.
[[nodiscard]] std::string random_uuid();

// Takes a time that does not depend on where the texts differ, for comparing secrets.
[[nodiscard]] bool constant_time_equals(std::string_view a, std::string_view b);

}  // namespace hl
