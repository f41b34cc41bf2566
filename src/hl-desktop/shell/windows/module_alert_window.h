// The window with one row for each module that has crashed.
#pragma once

#include <string_view>

#include "hl-desktop/shell/windows/toolkit.h"

namespace hl::desktop {

struct ModuleAlert {
    std::string_view module;
    std::string_view message;  // plain text, of any number of lines
    bool ok = false;
};

// Brings the window forward, creating it when needed, and sets the module's row.
void show_module_alert_window(Toolkit& toolkit, PageHandler& handler, const ModuleAlert& alert);

// Sets the row only if the window is open: good news is no reason to interrupt.
void update_module_alert(Toolkit& toolkit, const ModuleAlert& alert);

}  // namespace hl::desktop
