#pragma once

#include <string>

namespace hl::platform {

// This computer's name, asked for anew on every call; "unknown" when it is not valid Unicode.
[[nodiscard]] std::string host_name();

}  // namespace hl::platform
