#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hl-base/result.h"

namespace hl::http {

struct FormField {
    std::string name;
    std::string_view content;  // points into the body
};

// The fields of a "multipart/form-data" body, in order. `content_type` is the header that names the boundary.
[[nodiscard]] Result<std::vector<FormField>> parse_multipart_form(std::string_view content_type,
                                                                  std::string_view body);

}  // namespace hl::http
