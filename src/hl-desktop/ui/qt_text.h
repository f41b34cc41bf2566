// Our texts and paths as Qt has them.
#pragma once

#include <QString>
#include <filesystem>
#include <string_view>

namespace hl::desktop {

[[nodiscard]] inline QString to_qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] inline QString path_to_qt(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] inline std::filesystem::path path_from_qt(const QString& text) {
    return text.toStdU16String();
}

}  // namespace hl::desktop
