#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "hl-base/crypto.h"

namespace hl::server {

// One file of the dashboard, in the program's read-only data.
struct EmbeddedAsset {
    std::string_view path;  // "css/app.css"
    std::string_view data;
    Sha256Digest sha256;
    // Both are the moment of packing, in seconds since 1970.
    std::uint64_t last_modified;
    std::uint64_t created;
};

// The files of the build's HL_WEBUI_DIR, sorted by path. cmake/PackWebFiles.cmake writes the definition.
[[nodiscard]] std::span<const EmbeddedAsset> embedded_assets();

}  // namespace hl::server
