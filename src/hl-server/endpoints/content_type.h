#pragma once

#include <string_view>

namespace hl::server {

// By the extension of a path with "/" as its separator; "application/octet-stream" when that says nothing.
[[nodiscard]] std::string_view content_type_of(std::string_view path);

}  // namespace hl::server
