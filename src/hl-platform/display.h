// The screen that windows and tray icons are shown on.
#pragma once

namespace hl::platform {

// Whether this session names a display to show windows and a tray icon on. A Windows session always has
// one; elsewhere a graphical session names its display in the environment, and a console or a service has
// none.
[[nodiscard]] bool has_display();

}  // namespace hl::platform
