#include "hl-platform/path.h"

namespace hl::platform {

std::filesystem::path path_from_utf8(std::string_view text) {
    return text;
}

std::string path_bytes(const std::filesystem::path& path) {
    return path.native();
}

}  // namespace hl::platform
