// The document that announces the latest release. docs/updates.md has its format.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hl-base/result.h"

namespace hl::desktop {

struct Update {
    std::string version;  // without a leading "v"
    std::optional<std::string> notes;
    std::string url;
    std::string signature;
};

// None unless the manifest's version is newer than the running one.
[[nodiscard]] Result<std::optional<Update>> find_update(std::string_view manifest_text,
                                                        std::string_view running_version,
                                                        std::string_view platform);

}  // namespace hl::desktop
