// The message box of a mode that cannot start at all.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hl-base/result.h"
#include "hl-desktop/shell/windows/toolkit.h"
#include "hl-desktop/user_config.h"

namespace hl::desktop {

// For a start that has nothing to serve: another server holds the database, or it cannot be opened. A user
// who started the program from a menu sees no console, so the box says why, and the mode ends with
// `exit_code` once it is closed.
void show_start_refusal(Toolkit& toolkit, std::string message, int exit_code = EXIT_FAILURE);

// While the start waits for another program that holds the database. It goes on by itself once that program
// lets go, so the box asks nothing.
void show_waiting(Toolkit& toolkit, const std::filesystem::path& database, std::string title);

// The desktop's own configuration. A file that exists but cannot be read ends the start: that is in the log
// and on standard error then, and the error is the text for the box, which also names the file.
[[nodiscard]] Result<LoadedConfig> load_config_or_say_why();

}  // namespace hl::desktop
