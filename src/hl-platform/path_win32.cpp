#include "hl-platform/path.h"

#include "hl-platform/wide_text_win32.h"

namespace hl::platform {

std::filesystem::path path_from_utf8(std::string_view text) {
    return widen(text);
}

std::string path_bytes(const std::filesystem::path& path) {
    return narrow(path.native());
}

bool is_forbidden_in_file_name(char c) {
    return static_cast<unsigned char>(c) < ' ' ||
           std::string_view(R"(<>:"/\|?*)").find(c) != std::string_view::npos;
}

}  // namespace hl::platform
