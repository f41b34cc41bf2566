#include "hl-platform/path.h"

#include "hl-base/text.h"
#include "hl-base/utf8.h"

namespace hl::platform {

std::optional<std::string> path_to_utf8(const std::filesystem::path& path) {
    std::string text = path_bytes(path);
    if (!utf8::is_valid(text)) return std::nullopt;
    return text;
}

std::string path_display(const std::filesystem::path& path) {
    return utf8::lossy(path_bytes(path));
}

std::string path_quoted(const std::filesystem::path& path) {
    return quoted_text(path_display(path));
}

}  // namespace hl::platform
