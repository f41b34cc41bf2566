// The message box of a mode that cannot start at all.
#pragma once

#include <string>

#include "hl-desktop/shell/windows/toolkit.h"

namespace hl::desktop {

// For a start that has nothing to serve: another server holds the database, or it cannot be opened. A user
// who started the program from a menu sees no console, so the box says why, and the mode ends with 1 once it
// is closed.
void show_start_refusal(Toolkit& toolkit, std::string message);

}  // namespace hl::desktop
