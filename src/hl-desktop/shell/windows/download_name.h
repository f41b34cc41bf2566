#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "hl-base/result.h"

namespace hl::desktop {

// Names that downloads have been given. A file does not exist before its download is under way, so the disk
// alone would give two of them one name.
using ReservedNames = std::set<std::string>;

// A free path in `downloads`, which is created, for the file name of `requested`: "report.csv", else
// "report (1).csv" and so on. The name is reserved. Names that Windows cannot have are refused on every
// system.
[[nodiscard]] Result<std::filesystem::path> sanitize_download_name(ReservedNames& reserved,
                                                                   const std::filesystem::path& downloads,
                                                                   const std::filesystem::path& requested);

}  // namespace hl::desktop
