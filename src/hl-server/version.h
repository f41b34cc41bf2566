#pragma once

#include <string>
#include <string_view>

namespace hl::server {

// The version that the server reports: its own, unless the program that hosts it has put its version in
// place.
[[nodiscard]] std::string version_string();
void override_version(std::string_view version);

}  // namespace hl::server
