#include "hl-platform/display.h"

#include "hl-platform/environment.h"

namespace hl::platform {

bool has_display() {
    const auto names = [](const char* variable) { return !get_env(variable).value_or("").empty(); };
    return names("DISPLAY") || names("WAYLAND_DISPLAY");
}

}  // namespace hl::platform
