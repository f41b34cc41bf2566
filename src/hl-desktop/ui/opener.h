// Hands addresses and files to the desktop.
#pragma once

#include <QUrl>
#include <filesystem>

#include "hl-base/result.h"

namespace hl::desktop {

// The address appears in no error and no warning: it may hold the API key.
[[nodiscard]] Result<> open_with_default_handler(const QUrl& url);

// Selects something that exists in the file manager.
[[nodiscard]] Result<> select_in_file_manager(const std::filesystem::path& path);

}  // namespace hl::desktop
