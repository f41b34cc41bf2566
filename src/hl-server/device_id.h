#pragma once

#include <filesystem>
#include <string>

#include "hl-base/result.h"

namespace hl::server {

// The text of the file "device_id" in the server's data folder, unchanged. A missing or empty file first gets
// a new UUID.
[[nodiscard]] Result<std::string> load_device_id(const std::filesystem::path& data_dir);

}  // namespace hl::server
