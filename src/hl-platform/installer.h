#pragma once

#include <string_view>

#include "hl-base/result.h"

namespace hl::platform {

enum class InstallerState {
    Finished,  // Linux: it has ended with exit code 0
    Started,   // Windows: it needs this process to end, and starts the program again when it is done
};

// Writes the program `content` to a new folder of the current user's and runs it. It does not end with us.
[[nodiscard]] Result<InstallerState> run_installer(std::string_view content);

}  // namespace hl::platform
