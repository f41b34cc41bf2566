#include "hl-platform/path.h"

namespace hl::platform {

std::filesystem::path path_from_utf8(std::string_view text) {
    return text;
}

std::string path_bytes(const std::filesystem::path& path) {
    return path.native();
}

bool is_forbidden_in_file_name(char c) {
    return c == '/' || c == '\0';
}

}  // namespace hl::platform
